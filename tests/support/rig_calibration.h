#pragma once

#include <cstdint>
#include <string>

namespace stereoprobe::testing {

// The generator's rig as OpenCV's stereo calibration writes it (YAML): both cameras of focal
// length `frameWidth` at the centre of frameWidth x frameHeight frames, no distortion, the right
// one 100 mm to the right of the left one and turned by `turnDegrees` about its optical axis (the
// generator's rightTurn). The file says it was made for frames of width x height.
std::string rigCalibrationYaml(int32_t frameWidth, int32_t frameHeight, double turnDegrees, int32_t width,
                               int32_t height);

}  // namespace stereoprobe::testing
