#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The calibration of a stereo rig as OpenCV's stereo calibration writes it: a YAML or XML file of
// cv::FileStorage with the keys its sample programs use.
namespace stereoprobe::rectify {

struct StereoCalibration {
  std::array<double, 9> leftMatrix{};    // M1, row-major: [fx 0 cx; 0 fy cy; 0 0 1], pixels
  std::vector<double> leftDistortion;    // D1: 4, 5, 8, 12 or 14 coefficients (OpenCV's order)
  std::array<double, 9> rightMatrix{};   // M2
  std::vector<double> rightDistortion;   // D2
  std::array<double, 9> rotation{};      // R, row-major: X_right = R X_left + T
  std::array<double, 3> translation{};   // T, in the unit the target's squares were measured in
  std::optional<int32_t> width;          // pixels of the frames it was made for, when it says
  std::optional<int32_t> height;
};

struct StereoCalibrationLoad {
  std::optional<StereoCalibration> calibration;
  std::string reason;  // one printable line "cannot read NAME: ..."; empty when loaded
  bool loaded() const { return calibration.has_value(); }
};

// M1, D1, M2, D2, R and T are required. R may also be a rotation vector of 3 values (Rodrigues);
// a matrix must be a rotation (orthonormal, determinant 1, within 1e-6). The frames' size is
// read from image_width and image_height, or from imageSize ([width, height]), when present.
// Every value must be finite, fx and fy positive, T not zero. Other keys are ignored. A file of
// more than 1 MiB is refused unread.
StereoCalibrationLoad decodeStereoCalibration(std::span<const uint8_t> bytes, const std::string& name);

// Reads the file (without blocking on a pipe, as frames are read) and decodes it.
StereoCalibrationLoad loadStereoCalibrationFile(const std::string& path);

}  // namespace stereoprobe::rectify
