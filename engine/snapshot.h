#pragma once

#include <cstdint>
#include <vector>

#include "engine/pixel_view.h"
#include "engine/sample_view.h"

namespace stereoprobe::engine {

// The engine's own copy of both frames, taken when a computation is asked for: a later load
// into the pair cannot change a computation under way. Cheap to move, not to copy.
//
// Layout: one plane per side and channel, row-major with the bottom row first, 16-bit samples
// (4 x 2048 x 1536 x 3 bytes = 36 MiB at most, instead of the pair's 72). The pair only holds
// -1..255; a value outside that range (never produced by a load) is brought to the nearer end,
// so that every cost the engine adds stays exact in 16 and 32 bits.
class StereoSnapshot {
 public:
  enum class Frame { Left = 0, Right = 1 };

  // Both views must be consistent (viewIsConsistent) and of the same size: they are the two
  // sides of one pair. Throws std::invalid_argument otherwise: that is a caller's mistake.
  static StereoSnapshot take(const SampleView& left, const SampleView& right);

  // Both frames straight from 8-bit samples in any layout (a NumPy array's, an OpenCV
  // picture's), with no copy in between; a grey frame gives three equal planes. They must be of
  // one size: std::invalid_argument otherwise. Every byte the views reach must be readable.
  static StereoSnapshot ofPixels(const PixelView& left, const PixelView& right);

  StereoSnapshot() = default;  // 0 x 0

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }

  // Row y (0 = bottom) of one channel (0 blue, 1 green, 2 red): width samples.
  const int16_t* row(Frame frame, int32_t channel, int32_t y) const {
    return m_samples.data() + ((static_cast<size_t>(frame) * 3 + channel) * m_height + y) *
                                  static_cast<size_t>(m_width);
  }

 private:
  static StereoSnapshot sized(int32_t width, int32_t height);
  int16_t* rowToWrite(Frame frame, int32_t channel, int32_t y) {
    return const_cast<int16_t*>(row(frame, channel, y));
  }

  int32_t m_width = 0;            // pixels
  int32_t m_height = 0;           // pixels
  std::vector<int16_t> m_samples; // 2 frames x 3 channels x height x width
};

}  // namespace stereoprobe::engine
