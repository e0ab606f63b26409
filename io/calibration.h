#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/depth.h"

// The calibration that datasets ship beside their frames, read with the field's own key names.
namespace stereoprobe::io {

enum class CalibrationForm { Middlebury, Kitti };

struct Calibration {
  CalibrationForm form = CalibrationForm::Middlebury;
  // The left camera; baseline in mm (Middlebury) or m (KITTI). Absent for a calib.txt that gives
  // a range alone (a pair rectified from two photos has no geometry): no depth, no points.
  std::optional<engine::Camera> camera;
  std::string unit;          // of the baseline, depths and points: "mm" or "m"
  // Middlebury only; absent when the file does not give them.
  std::optional<int32_t> width;   // pixels of the frames the calibration is for
  std::optional<int32_t> height;
  std::optional<int32_t> ndisp;   // disparities 0..ndisp - 1 cover the scene; >= 1
  std::optional<int32_t> isint;   // 1 when the ground truth holds whole disparities
  std::optional<double> vmin;     // the ground truth's least and greatest disparity, pixels
  std::optional<double> vmax;
  std::optional<double> dyavg;    // mean and largest |vertical disparity| left after
  std::optional<double> dymax;    // rectification, pixels
};

// A calibration, or why not: one line that names the file and, for a missing or broken value,
// the key ("cannot read calib.txt: baseline is missing", "...: doffs is not a number: \"x\"").
struct CalibrationLoad {
  std::optional<Calibration> calibration;
  std::string reason;  // empty when loaded
  bool loaded() const { return calibration.has_value(); }
};

// Middlebury calib.txt (the 2014 and 2021 form): lines key=value, spaces allowed around both,
// CR LF or LF. cam0=[f 0 cx; 0 f cy; 0 0 1] (and cam1, checked when present), doffs (pixels),
// baseline (mm), width, height, ndisp, isint, vmin, vmax, dyavg, dymax. cam0, baseline and
// doffs come together: a file with none of them but an ndisp gives a range alone (no camera),
// one with some of them is refused naming the first missing. A known key whose value does not
// read is refused; unknown keys are ignored; a key given twice, or a line that is not
// key=value, is refused. f and the baseline must be positive, width, height and ndisp positive
// whole numbers.
CalibrationLoad decodeMiddleburyCalibration(std::span<const uint8_t> bytes, const std::string& name);

// A calib.txt of the values the calibration holds, in the order the datasets write them: cam0
// and cam1 (the right camera of a rectified pair: cx + doffs, the same f and cy), doffs and
// baseline when there is a camera, then width, height, ndisp, isint, vmin, vmax, dyavg, dymax
// where given. Each number is written in the fewest digits that read back as the same double,
// so decodeMiddleburyCalibration gives back the same values. The unit is not written: the form
// says mm.
std::string middleburyCalibrationText(const Calibration& calibration);

// KITTI calib_cam_to_cam.txt: lines "key: values". P_rect_02 and P_rect_03, the 3 x 4
// projections of the rectified left and right colour cameras, row-major, give
// f = P02[0][0], cx = P02[0][2], cy = P02[1][2], B = (P02[0][3] - P03[0][3]) / f (metres) and
// doffs = 0. Other keys are ignored, whatever their values (calib_time is a date).
CalibrationLoad decodeKittiCalibration(std::span<const uint8_t> bytes, const std::string& name);

// Either form, told apart by the first line that is not blank: "key=" is Middlebury, "key:"
// KITTI.
CalibrationLoad decodeCalibration(std::span<const uint8_t> bytes, const std::string& name);

// Reads the file (without blocking on a pipe, as frames are read) and decodes either form.
CalibrationLoad loadCalibrationFile(const std::string& path);

}  // namespace stereoprobe::io
