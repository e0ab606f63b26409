#pragma once

#include <cstdint>
#include <span>

#include "core/page_memory.h"
#include "core/stereo_pair.h"

namespace stereoprobe {

// Where the readers write a frame's samples, in the pair's layout: [x][y][channel], channel
// fastest, then y, so that one column is contiguous; column x starts at x * columnStride.
struct SampleColumns {
  int32_t* samples = nullptr;
  int64_t columnStride = 0;  // int32 values from one column to the next, >= 3 * height

  int32_t* at(int32_t x, int32_t y) const {
    return samples + x * columnStride + int64_t{kChannels} * y;
  }
};

// One side of the pair: its arrays, with the pair's stride of 3 x kMaxFrameHeight.
SampleColumns columnsOf(FrameSamples& samples);

// One frame's samples in the pair's layout, sized to the frame (column stride 3 x height), for
// the command-line tools: they read both frames without the window's pair, whose 72 MiB of
// arrays have a frame's pages spread over their whole stride. The memory comes on huge pages,
// mapped before it is written (see page_memory.h); it is kept while the frames that follow fit
// in it, so a tool reading scene after scene maps it once.
class FrameBuffer {
 public:
  // width x height samples of undefined value; both in 0..kMaxFrameWidth x 0..kMaxFrameHeight.
  void resize(int32_t width, int32_t height);

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int64_t columnStride() const { return int64_t{kChannels} * m_height; }
  SampleColumns columns();
  std::span<const int32_t> samples() const;  // every sample, width x columnStride values

 private:
  PageBlock m_memory;
  int32_t m_width = 0;   // pixels
  int32_t m_height = 0;  // pixels
};

}  // namespace stereoprobe
