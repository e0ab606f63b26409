#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shift_table.h"
#include "core/view_geometry.h"

namespace stereoprobe {

// A number with exactly `decimals` digits after the point, rounded to nearest (ties away from
// zero, as printf does on the binary value); "inf" and "none" for infinities and NaN.
std::string fixedText(double value, int32_t decimals);

// What the pointer over the map shows about one pixel.
struct MapPixel {
  FramePoint at;                  // frame coordinates of the pixel
  float disparity;                // the estimate; +inf where there is none
  bool subpixel;                  // estimates carry fractions: shown with two decimals
  std::optional<int32_t> cost;    // C(x, y, d*) of the integer winner
  std::optional<float> peakRatio; // best cost outside d* +- 1 over C(d*); NaN without rival
  bool hasGroundTruth;            // a ground truth is loaded
  float truth;                    // its disparity here; NaN where unknown
};

// "X 412  Y 230  d 57  C 1834  ratio 1.42  gt 56.25  err 0.75": fields two spaces apart, gt and
// err only with a ground truth, err = |d - gt|. A missing estimate reads "d none" (and no
// err), an unknown truth "gt unknown".
std::string mapReadoutText(const MapPixel& pixel);

// "LX - RX = 57   LY - RY = 0": the disparity and the vertical offset between the two aims.
std::string aimOffsetText(FramePoint leftAim, FramePoint rightAim);

// Every cell (column i, line n, each 0..6) holding the smallest value of the table, in reading
// order; all of them when several tie.
struct TableCell {
  int32_t column;
  int32_t line;
  friend bool operator==(const TableCell&, const TableCell&) = default;
};
std::vector<TableCell> smallestCells(const ShiftTable& table);

// The table as a spreadsheet pastes it: seven lines of seven numbers, tab between numbers (none
// after the last), each line ended by LF; line 1 holds n = +3, as the caption shows it.
std::string tableTabSeparated(const ShiftTable& table);

// A curve as a spreadsheet pastes it: one line "d<TAB>C" per disparity from `minDisparity` up,
// each ended by LF.
std::string curveTabSeparated(int32_t minDisparity, const std::vector<int32_t>& costs);

}  // namespace stereoprobe
