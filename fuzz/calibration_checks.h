#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stereoprobe::fuzz {

// What the calibration readers must make of any bytes:
//  - they return (sanitizers catch a crash or a read outside the bytes), and a refusal's
//    reason is one printable line that starts "cannot read <name>: ";
//  - the form is the first line's: decodeCalibration gives exactly what the reader of the form
//    a plain look at the first line names gives (or a refusal when it names neither);
//  - an accepted calibration has a positive finite focal length and baseline, a finite
//    principal point and doffs (0 for KITTI), the form's unit, and positive width, height and
//    ndisp where given; one without a camera is a Middlebury one with an ndisp;
//  - a Middlebury one written out again as a calib.txt (io's writer) reads back as the same
//    values, and a line of an unknown key added to the file changes nothing;
//  - more than 64 KiB is refused whatever it holds.
// "" when every check holds, otherwise one line saying what broke.
std::string checkCalibrationReaders(std::span<const uint8_t> bytes);

struct CalibrationSeed {
  std::string name;
  std::vector<uint8_t> bytes;
};
// Small files of both forms, accepted and refused, for the fuzzer to start from.
std::vector<CalibrationSeed> calibrationSeeds();

}  // namespace stereoprobe::fuzz
