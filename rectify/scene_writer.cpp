#include "rectify/scene_writer.h"

#include <QImage>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/calibration.h"
#include "io/scene_folder.h"

namespace stereoprobe::rectify {

namespace {

std::vector<uint8_t> pngOf(const ColourFrame& frame) {
  // A view of the frame's own bytes: the encoder only reads them.
  const QImage picture(frame.rgb.data(), frame.width, frame.height, 3 * frame.width, QImage::Format_RGB888);
  return io::encodePng(picture);
}

}  // namespace

io::WriteVerdict writeRectifiedScene(const std::string& folder, const Rectified& rectified) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {"cannot make the folder " + folder + ": " + error.message()};
  const std::filesystem::path root(folder);
  const std::string text = io::middleburyCalibrationText(rectified.calibration);
  io::FileBatch batch;
  const io::WriteVerdict verdicts[] = {
      batch.stage((root / io::kSceneLeft).string(), pngOf(rectified.left)),
      batch.stage((root / io::kSceneRight).string(), pngOf(rectified.right)),
      batch.stage((root / io::kSceneCalibration).string(),
                  std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
  };
  for (const io::WriteVerdict& verdict : verdicts) {
    if (!verdict.written()) return verdict;
  }
  return batch.commit();
}

}  // namespace stereoprobe::rectify
