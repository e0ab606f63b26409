/*
 * Turns a view stored column by column, bottom row first, into a packed top-down frame, once the
 * view is known to fit its samples.
 */
#include "rectify/colour_frame.h"

#include <algorithm>
#include <stdexcept>

namespace stereoprobe::rectify {

ColourFrame colourFrameOf(const engine::SampleView& view) {
  if (!engine::viewIsConsistent(view)) throw std::invalid_argument("colourFrameOf: the view reaches past its samples");
  const size_t bytes = size_t(3) * size_t(view.width) * size_t(view.height);
  ColourFrame frame{view.width, view.height, std::vector<uint8_t>(bytes)};
  for (int32_t x = 0; x < view.width; ++x) {
    const int32_t* column = view.samples.data() + x * view.columnStride;
    for (int32_t y = 0; y < view.height; ++y) {
      // y counts from the bottom row; the frame's rows run from the top.
      uint8_t* out = frame.rgb.data() + 3 * (size_t(view.height - 1 - y) * size_t(view.width) + size_t(x));
      // Channel c goes to byte 2 - c, which reverses the order; clamping before the narrowing cast
      // makes -1 a 0 and not 255.
      for (int32_t c = 0; c < 3; ++c) out[2 - c] = uint8_t(std::clamp(column[3 * y + c], 0, 255));
    }
  }
  return frame;
}

}  // namespace stereoprobe::rectify
