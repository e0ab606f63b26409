/*
 * Renders a scene from its layout and turns the result into five encoded files that are staged as
 * one batch. The calibration text and the mask are both derived from the scene's ground truth,
 * where NaN marks a left pixel without a visible match. The scene's rows run from the bottom up,
 * so the mask is flipped on its way into a picture. Failures in making the folder, staging or
 * committing end in an exception.
 */
#include "tools/samples/scene_folder.h"

#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "io/map_files.h"
#include "tools/samples/picture_forms.h"

namespace stereoprobe::samples {

namespace {

constexpr uint8_t kSeen = 255;
constexpr uint8_t kOccluded = 128;

// The shortest text that reads back as the same double.
std::string number(double value) {
  // The longest shortest-form double takes 24 characters, so 32 always suffice and the error code
  // needs no check. to_chars writes no terminating zero, hence the string is built from the range.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

QImage maskPicture(const StereoScene& scene) {
  const int32_t width = scene.left.width();
  const int32_t height = scene.left.height();
  QImage mask(width, height, QImage::Format_Grayscale8);
  for (int32_t y = 0; y < height; ++y) {
    // The scene keeps the bottom row first; a picture's row 0 is its top.
    uchar* line = mask.scanLine(height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      line[x] = std::isfinite(scene.groundTruth[size_t(y) * size_t(width) + size_t(x)]) ? kSeen : kOccluded;
    }
  }
  return mask;
}

// The mean and the largest |dy| between each left pixel of known disparity and where the right
// frame shows it: the shift alone, or with a turn the shift turned about the frame's centre.
std::pair<double, double> rowOffsets(const StereoScene& scene, const SceneLayout& layout) {
  const double shift = std::abs(layout.verticalShift);
  if (layout.rightTurn == 0) return {shift, shift};
  const double a = layout.rightTurn * std::numbers::pi / 180;
  const double cx = (layout.width - 1) / 2.0;
  const double cy = (layout.height - 1) / 2.0;
  double sum = 0;
  double largest = 0;
  int64_t count = 0;
  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t x = 0; x < layout.width; ++x) {
      const float d = scene.groundTruth[size_t(y) * size_t(layout.width) + size_t(x)];
      if (!std::isfinite(d)) continue;
      // This is the forward direction of unturned() in scene.cpp: subtract the disparity, add the
      // shift, then turn about the centre. At 1 degree without a shift, a point on the middle row
      // that lands 300 columns right of the centre moves 300 * sin(1 degree), about 5.236 rows.
      const double dx = x - d - cx;
      const double dy = y + layout.verticalShift - cy;
      const double offset = std::abs(cy + std::sin(a) * dx + std::cos(a) * dy - y);
      sum += offset;
      largest = std::max(largest, offset);
      ++count;
    }
  }
  // With no known pixel the mean falls back to the shift instead of dividing zero by zero.
  return {count == 0 ? shift : std::round(1000 * sum / double(count)) / 1000, std::round(1000 * largest) / 1000};
}

}  // namespace

std::string sceneCalibrationText(const StereoScene& scene, const SceneLayout& layout) {
  const std::string focal = number(layout.width);
  const std::string camera = "[" + focal + " 0 " + number((layout.width - 1) / 2.0) + "; 0 " + focal + " " +
                             number((layout.height - 1) / 2.0) + "; 0 0 1]";
  float least = std::numeric_limits<float>::infinity();
  float most = -least;
  for (const float d : scene.groundTruth) {
    if (!std::isfinite(d)) continue;
    least = std::min(least, d);
    most = std::max(most, d);
  }
  const auto [dyMean, dyLargest] = rowOffsets(scene, layout);
  // A 640 by 480 layout with default disparity gives cam0=[640 0 319.5; 0 640 239.5; 0 0 1] and
  // ndisp=81. The wall's 9.6 pixels become vmin=9 and the bottom row's 75.8 or so vmax=76. ndisp
  // reads the scene's maximum because the layout's may be 0, meaning the default.
  const std::pair<const char*, std::string> lines[] = {
      {"cam0", camera},
      {"cam1", camera},
      {"doffs", "0"},
      {"baseline", number(kSceneBaselineMm)},
      {"width", std::to_string(layout.width)},
      {"height", std::to_string(layout.height)},
      {"ndisp", std::to_string(scene.maxDisparity + 1)},
      {"isint", "0"},
      {"vmin", number(std::floor(least))},
      {"vmax", number(std::ceil(most))},
      {"dyavg", number(dyMean)},
      {"dymax", number(dyLargest)},
  };
  std::string text;
  for (const auto& [key, value] : lines) text.append(key).append("=").append(value).append("\n");
  return text;
}

void writeSceneFolder(const std::string& folder, const SceneLayout& layout) {
  // Rendering comes first, so a layout out of limits throws std::invalid_argument before the
  // folder is touched.
  const StereoScene scene = stereoScene(layout);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot make the folder " + folder + ": " + error.message());
  const std::string text = sceneCalibrationText(scene, layout);
  const std::filesystem::path root(folder);
  io::FileBatch batch;
  const io::WriteVerdict verdicts[] = {
      batch.stage((root / "im0.png").string(), io::encodePng(toQImage(scene.left, QImage::Format_RGB888))),
      batch.stage((root / "im1.png").string(), io::encodePng(toQImage(scene.right, QImage::Format_RGB888))),
      batch.stage((root / "calib.txt").string(), std::vector<uint8_t>(text.begin(), text.end())),
      batch.stage((root / "disp0GT.pfm").string(), io::encodePfm(scene.disparity, layout.width, layout.height)),
      batch.stage((root / "mask0nocc.png").string(), io::encodePng(maskPicture(scene))),
  };
  // Every verdict is checked before the commit, so one file that fails to stage keeps the whole
  // batch from being committed.
  for (const io::WriteVerdict& verdict : verdicts) {
    if (!verdict.written()) throw std::runtime_error(verdict.reason);
  }
  if (const io::WriteVerdict committed = batch.commit(); !committed.written()) {
    throw std::runtime_error(committed.reason);
  }
}

}  // namespace stereoprobe::samples
