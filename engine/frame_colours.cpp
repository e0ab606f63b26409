/*
 * Flattens a frame, held either as interleaved columns or as separate colour planes, into one
 * row-by-row array of RGB bytes, reversing the channel order and clamping each sample to a byte.
 */
#include "engine/frame_colours.h"

#include <algorithm>
#include <stdexcept>

namespace stereoprobe::engine {

// The last column needs no padding after it: width 4, height 2 and stride 8 need 3 * 8 + 6 = 30
// samples. Negative sizes are refused before they could turn into huge size_t values.
std::vector<uint8_t> rgbOf(const SampleView& frame) {
  // The test of viewIsConsistent, spelled out: this library stays apart from the engine's.
  const bool consistent =
      frame.width >= 0 && frame.height >= 0 &&
      (frame.width == 0 || frame.height == 0 ||
       (frame.columnStride >= int64_t{3} * frame.height &&
        int64_t{frame.width - 1} * frame.columnStride + int64_t{3} * frame.height <=
            int64_t(frame.samples.size())));
  if (!consistent) throw std::invalid_argument("rgbOf: the view reaches past its samples");
  std::vector<uint8_t> rgb(size_t(3) * size_t(frame.width) * size_t(frame.height));
  for (int32_t x = 0; x < frame.width; ++x) {
    const int32_t* column = frame.samples.data() + x * frame.columnStride;
    for (int32_t y = 0; y < frame.height; ++y) {
      uint8_t* out = rgb.data() + 3 * (size_t(y) * size_t(frame.width) + size_t(x));
      // The frame stores blue, green, red.
      for (int32_t c = 0; c < 3; ++c) out[2 - c] = uint8_t(std::clamp(column[3 * y + c], 0, 255));
    }
  }
  return rgb;
}

std::vector<uint8_t> rgbOf(const FramePlanes& frame) {
  std::vector<uint8_t> rgb(size_t(3) * size_t(frame.width()) * size_t(frame.height()));
  for (int32_t y = 0; y < frame.height(); ++y) {
    uint8_t* out = rgb.data() + 3 * size_t(y) * size_t(frame.width());
    for (int32_t c = 0; c < 3; ++c) {
      const int16_t* plane = frame.row(c, y);
      // Plane 0 lands in byte 2 of each pixel. Without the clamp, the cast would turn -1 into 255.
      for (int32_t x = 0; x < frame.width(); ++x) out[3 * x + 2 - c] = uint8_t(std::clamp<int32_t>(plane[x], 0, 255));
    }
  }
  return rgb;
}

}  // namespace stereoprobe::engine
