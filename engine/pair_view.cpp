/*
 * Builds sample views over a stereo pair's arrays or a frame buffer.
 */
#include "engine/pair_view.h"

#include <algorithm>

namespace stereoprobe::engine {

SampleView sampleViewOf(const TStereoPair& pair, Side side) {
  const FrameSamples& samples = samplesOf(pair, side);
  // The span covers the whole fixed-size array, since columns stay kMaxFrameHeight * kChannels
  // samples apart however small the clamped frame is.
  const std::span<const int32_t> all(samples[0][0].data(),
                                     size_t{kMaxFrameWidth} * kMaxFrameHeight * kChannels);
  return {all, std::clamp(pair.FrameWidth, 0, kMaxFrameWidth),
          std::clamp(pair.FrameHeight, 0, kMaxFrameHeight),
          int64_t{kMaxFrameHeight} * kChannels};
}

SampleView sampleViewOf(const FrameBuffer& frame) {
  return {frame.samples(), frame.width(), frame.height(), frame.columnStride()};
}

}  // namespace stereoprobe::engine
