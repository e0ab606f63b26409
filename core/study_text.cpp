/*
 * Turns measurements into the text shown to the user or pasted into a spreadsheet. The functions
 * keep no state and share the number formatting of fixedText and decimalText. A missing value
 * becomes a word or drops its field, so a line's length varies with what is known.
 */
#include "core/study_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/decimal.h"

namespace stereoprobe {

std::string fixedText(double value, int32_t decimals) {
  // Handled before snprintf, whose spelling of NaN and infinity differs between C libraries.
  if (std::isnan(value)) return "none";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), value);
  return text;
}

std::string mapReadoutText(const MapPixel& pixel) {
  const bool estimated = std::isfinite(pixel.disparity);
  std::string text = "X " + decimalText(pixel.at.x) + "  Y " + decimalText(pixel.at.y);
  text += "  d " + (estimated ? fixedText(pixel.disparity, pixel.subpixel ? 2 : 0) : "none");
  if (pixel.cost) text += "  C " + decimalText(*pixel.cost);
  if (pixel.peakRatio) text += "  ratio " + fixedText(*pixel.peakRatio, 2);
  if (!pixel.hasGroundTruth) return text;
  // An infinite truth counts as unknown too, and no error is given for it.
  if (!std::isfinite(pixel.truth)) return text + "  gt unknown";
  text += "  gt " + fixedText(pixel.truth, 2);
  if (estimated) {
    // Subtracting in double avoids a rounding to float: 57 against 56.25 gives 0.75.
    text += "  err " + fixedText(std::fabs(static_cast<double>(pixel.disparity) - pixel.truth), 2);
  }
  return text;
}

std::string aimOffsetText(FramePoint leftAim, FramePoint rightAim) {
  // Widened first, since the difference of two 32-bit coordinates can need 33 bits.
  const int64_t across = static_cast<int64_t>(leftAim.x) - rightAim.x;
  const int64_t down = static_cast<int64_t>(leftAim.y) - rightAim.y;
  return "LX - RX = " + std::to_string(across) + "   LY - RY = " + std::to_string(down);
}

std::vector<TableCell> smallestCells(const ShiftTable& table) {
  // The minimum is found in a first pass so that the second can collect ties; the result holds at
  // least one cell.
  int32_t smallest = table[0][0];
  for (const auto& line : table) smallest = std::min(smallest, *std::min_element(line.begin(), line.end()));
  std::vector<TableCell> cells;
  for (int32_t n = 0; n < kTableSide; ++n) {
    for (int32_t i = 0; i < kTableSide; ++i) {
      if (table[n][i] == smallest) cells.push_back({i, n});
    }
  }
  return cells;
}

std::string tableTabSeparated(const ShiftTable& table) {
  std::string text;
  for (const auto& line : table) {
    for (size_t column = 0; column < line.size(); ++column) {
      if (column > 0) text += '\t';
      text += decimalText(line[column]);
    }
    text += '\n';
  }
  return text;
}

std::string curveTabSeparated(int32_t minDisparity, const std::vector<int32_t>& costs) {
  std::string text;
  for (size_t k = 0; k < costs.size(); ++k) {
    // The disparity follows from the index: from -2, the entry at k = 3 is labelled 1.
    text += decimalText(minDisparity + static_cast<int32_t>(k)) + '\t' + decimalText(costs[k]) + '\n';
  }
  return text;
}

}  // namespace stereoprobe
