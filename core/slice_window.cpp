/*
 * Tests whether both cost windows fit inside the frame, for one pixel and disparity or, by
 * repeating that test, for each cell of a row's slice.
 */
#include "core/slice_window.h"

#include <cstddef>

namespace stereoprobe {

bool windowsInside(int32_t x, int32_t y, int32_t disparity, int32_t radius, int32_t width,
                   int32_t height) {
  // 64-bit: a disparity near +-2047 and a coordinate near the 32-bit limits may not overflow.
  const int64_t r = radius;
  const int64_t right = int64_t{x} - disparity;
  // Both windows share y, so one row test serves the two. With y = 3 and r = 2 the window covers
  // rows 1..5.
  const bool rows = y - r >= 1 && y + r <= height;
  const bool left = x - r >= 1 && x + r <= width;
  const bool shifted = right - r >= 1 && right + r <= width;
  return rows && left && shifted;
}

std::vector<uint8_t> sliceCellsInside(int32_t y, int32_t radius, int32_t minDisparity,
                                      int32_t maxDisparity, int32_t width, int32_t height) {
  std::vector<uint8_t> inside;
  // Returning first keeps a negative cell count from becoming a huge size_t in the reserve.
  if (width <= 0 || maxDisparity < minDisparity) return inside;
  inside.reserve(static_cast<size_t>(maxDisparity - minDisparity + 1) * width);
  for (int32_t d = minDisparity; d <= maxDisparity; ++d) {
    for (int32_t x = 1; x <= width; ++x) inside.push_back(windowsInside(x, y, d, radius, width, height) ? 1 : 0);
  }
  return inside;
}

}  // namespace stereoprobe
