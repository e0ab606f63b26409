#pragma once

#include <cstdint>
#include <span>

namespace stereoprobe::engine {

// Samples of one frame as the pair holds them: [x][y][channel] with x = X - 1 and y = Y - 1,
// channel 0 blue, 1 green, 2 red; column x starts at x * columnStride, sample (x, y, c) lies at
// x * columnStride + 3 * y + c. Values are the stored ones (0..255, -1 past the end of a
// cut-off file).
struct SampleView {
  std::span<const int32_t> samples;
  int32_t width = 0;          // pixels, the shared frame size
  int32_t height = 0;         // pixels
  int64_t columnStride = 0;   // int32 values from one column to the next (>= 3 * height)
};

// True when every sample (x, y, c) of width x height lies inside `samples`.
bool viewIsConsistent(const SampleView& view);

}  // namespace stereoprobe::engine
