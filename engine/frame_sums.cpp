#include "engine/frame_sums.h"

namespace stereoprobe::engine {

FrameSums frameSumsOf(const StereoSnapshot& frames, StereoSnapshot::Frame frame) {
  const int32_t width = frames.width();
  FrameSums sums{width, frames.height(), std::vector<int16_t>(size_t(width) * frames.height())};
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
