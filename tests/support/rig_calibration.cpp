/*
 * Builds the YAML text of a two-camera calibration from a frame size and a turn angle, writing
 * each matrix as an OpenCV matrix node.
 */
#include "tests/support/rig_calibration.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace stereoprobe::testing {

namespace {

// The values go in row by row, rows * cols of them.
std::string matrix(const char* key, int rows, int cols, const std::vector<double>& values) {
  std::string text = std::string(key) + ": !!opencv-matrix\n   rows: " + std::to_string(rows) +
                     "\n   cols: " + std::to_string(cols) + "\n   dt: d\n   data: [ ";
  for (size_t k = 0; k < values.size(); ++k) {
    char number[32];
    // Seventeen significant digits bring a double back exactly when the text is parsed.
    std::snprintf(number, sizeof number, "%.17g", values[k]);
    text += (k == 0 ? "" : ", ") + std::string(number);
  }
  return text + " ]\n";
}

}  // namespace

std::string rigCalibrationYaml(int32_t frameWidth, int32_t frameHeight, double turnDegrees, int32_t width,
                               int32_t height) {
  const double a = -turnDegrees * std::numbers::pi / 180;  // the frame turned anticlockwise: the camera clockwise
  const std::vector<double> r = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  // T is -R * C for a right camera at C = (100, 0, 0), hence -100 times R's first column; without
  // a turn it is (-100, 0, 0).
  const std::vector<double> t = {-100 * r[0], -100 * r[3], 0};
  const std::vector<double> camera = {double(frameWidth), 0, (frameWidth - 1) / 2.0, 0, double(frameWidth),
                                      (frameHeight - 1) / 2.0, 0, 0, 1};
  // The stated image size is independent of the camera matrix, so a test can make the two differ.
  return "%YAML:1.0\n---\nimage_width: " + std::to_string(width) + "\nimage_height: " + std::to_string(height) + "\n" +
         matrix("M1", 3, 3, camera) + matrix("D1", 1, 5, {0, 0, 0, 0, 0}) + matrix("M2", 3, 3, camera) +
         matrix("D2", 1, 5, {0, 0, 0, 0, 0}) + matrix("R", 3, 3, r) + matrix("T", 3, 1, t);
}

}  // namespace stereoprobe::testing
