#pragma once

#include <cstdint>

#include "engine/pixel_view.h"
#include "core/frame_planes.h"
#include "engine/sample_view.h"

namespace stereoprobe::engine {

// The engine's own copy of both frames, taken when a computation is asked for: a later load
// into the pair cannot change a computation under way. Move-only.
//
// Layout: each side's FramePlanes, a plane per channel, row-major with the bottom row first,
// 16-bit samples (2 x 2048 x 1536 x 3 x 2 bytes = 36 MiB at most, instead of the pair's 72).
// Every sample lies in -1..255, so that every cost the engine adds stays exact in 16 and 32
// bits: take() brings a value outside that range (never produced by a load) to the nearer end.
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

  // Both frames as the readers stored them into planes (every sample in -1..255), without a
  // copy. They must be of one size: std::invalid_argument otherwise.
  static StereoSnapshot of(FramePlanes left, FramePlanes right);

  StereoSnapshot() = default;  // 0 x 0

  int32_t width() const { return m_frames[0].width(); }
  int32_t height() const { return m_frames[0].height(); }

  // Row y (0 = bottom) of one channel (0 blue, 1 green, 2 red): width samples.
  const int16_t* row(Frame frame, int32_t channel, int32_t y) const {
    return m_frames[static_cast<int>(frame)].row(channel, y);
  }

  // Both frames' planes, for a caller that loads pair after pair into the same memory; the
  // snapshot is 0 x 0 afterwards.
  void giveBack(FramePlanes& left, FramePlanes& right);

 private:
  static StereoSnapshot sized(int32_t width, int32_t height);
  int16_t* rowToWrite(Frame frame, int32_t channel, int32_t y) {
    return m_frames[static_cast<int>(frame)].row(channel, y);
  }

  FramePlanes m_frames[2];  // left, right
};

}  // namespace stereoprobe::engine
