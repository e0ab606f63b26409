#include "engine/frame_sums.h"

#include "engine/large_buffer.h"

namespace stereoprobe::engine {

FrameSums frameSumsOf(const StereoSnapshot& frames, StereoSnapshot::Frame frame) {
  const int32_t width = frames.width();
  // On pages mapped in one call: a fresh process would fault each small page in otherwise.
  FrameSums sums{width, frames.height(), detail::filledVector(size_t(width) * frames.height(), int16_t{0})};
  for (int32_t y = 0; y < frames.height(); ++y) {
    const int16_t* blue = frames.row(frame, 0, y);
    const int16_t* green = frames.row(frame, 1, y);
    const int16_t* red = frames.row(frame, 2, y);
    int16_t* row = sums.sum.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) row[x] = static_cast<int16_t>(blue[x] + green[x] + red[x]);
  }
  return sums;
}

}  // namespace stereoprobe::engine
