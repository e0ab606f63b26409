#include "rectify/scene_writer.h"

#include <QImage>

#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "io/calibration.h"
#include "io/scene_folder.h"

namespace stereoprobe::rectify {

namespace {

// The rectified frames are written for the study that follows at once: zlib's fastest level
// (see io::PngEffort).
std::vector<uint8_t> pngOf(const ColourFrame& frame) {
  // A view of the frame's own bytes: the encoder only reads them.
  const QImage picture(frame.rgb.data(), frame.width, frame.height, 3 * frame.width, QImage::Format_RGB888);
  return io::encodePng(picture, io::PngEffort::Fast);
}

// Both frames' bytes, the right one encoded on a thread of its own when one can be had.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> pngsOf(const Rectified& rectified) {
  std::future<std::vector<uint8_t>> right;
  try {
    right = std::async(std::launch::async, [&rectified] { return pngOf(rectified.right); });
  } catch (const std::system_error&) {
    return {pngOf(rectified.left), pngOf(rectified.right)};
  }
  std::vector<uint8_t> left = pngOf(rectified.left);
  return {std::move(left), right.get()};
}

}  // namespace

io::WriteVerdict writeRectifiedScene(const std::string& folder, const Rectified& rectified) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {"cannot make the folder " + folder + ": " + error.message()};
  const std::filesystem::path root(folder);
  const std::string text = io::middleburyCalibrationText(rectified.calibration);
  io::FileBatch batch;
  const auto [leftPng, rightPng] = pngsOf(rectified);
  const io::WriteVerdict verdicts[] = {
      batch.stage((root / io::kSceneLeft).string(), leftPng),
      batch.stage((root / io::kSceneRight).string(), rightPng),
      batch.stage((root / io::kSceneCalibration).string(),
                  std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
  };
  for (const io::WriteVerdict& verdict : verdicts) {
    if (!verdict.written()) return verdict;
  }
  return batch.commit();
}

}  // namespace stereoprobe::rectify
