#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/stereo_pair.h"
#include "core/view_geometry.h"

namespace stereoprobe {

inline constexpr int32_t kShiftLimit = 3;                   // right window moves -3..+3 each way
inline constexpr int32_t kTableSide = 2 * kShiftLimit + 1;  // 7 lines of 7 cells
inline constexpr int32_t kMinRadius = 0;
inline constexpr int32_t kMaxRadius = 10;
// Cost of a window pixel outside the shared frame size: 3 x 256, more than the 3 x 255 that any
// two inside pixels can differ by.
inline constexpr int32_t kOutsideCost = 768;

// Cells laid out as the right frame is shown: line 0 holds the shift n = +3 (three rows ABOVE
// the right aim, since Y counts from the bottom), line 6 n = -3; column 0 holds i = -3 (three
// columns left), column 6 i = +3.
using ShiftTable = std::array<std::array<int32_t, kTableSide>, kTableSide>;

// The radius a rebuild uses. The spin edit yields whatever integer is typed until it loses the
// focus, so anything outside 0..10 is brought to the nearer limit: every cell stays within
// 441 x 768 = 338,688 and the rebuild stays short.
int32_t effectiveRadius(int32_t typedRadius);

// Each cell (i, n) is the sum, over the (2r+1)^2 window offsets, of the sum of absolute
// differences of the three samples between left pixel (LX+dx, LY+dy) and right pixel
// (RX+i+dx, RY+n+dy), or 768 where either pixel lies outside FrameWidth x FrameHeight (both
// frames are bounded by the one shared size). Any aim, however far outside, is safe: no read
// leaves the arrays.
ShiftTable compareNeighbourhoods(const TStereoPair& pair, FramePoint leftAim,
                                 FramePoint rightAim, int32_t radius);

// The caption of the table: each number followed by a tab, each of the 7 lines ended by CR LF.
std::string shiftTableText(const ShiftTable& table);

}  // namespace stereoprobe
