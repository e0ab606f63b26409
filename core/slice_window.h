#pragma once

#include <cstdint>
#include <vector>

namespace stereoprobe {

// Whether both windows of the cost C(x, y, d) lie wholly inside a frame of width x height: the
// left window of radius r centred on (x, y) and the right one centred on (x - d, y). Outside
// it, the cost holds 768 per window pixel beyond the edge and says nothing about the picture.
bool windowsInside(int32_t x, int32_t y, int32_t disparity, int32_t radius, int32_t width,
                   int32_t height);

// The same for every cell of one row's slice: inside[(d - minDisparity) * width + (x - 1)] is
// 1 where both windows lie inside, else 0. The layout of the slice's costs.
std::vector<uint8_t> sliceCellsInside(int32_t y, int32_t radius, int32_t minDisparity,
                                      int32_t maxDisparity, int32_t width, int32_t height);

}  // namespace stereoprobe
