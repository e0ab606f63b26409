#pragma once

#include <cstddef>
#include <cstdint>

#include "core/page_memory.h"

namespace stereoprobe {

// One frame in the layout the disparity engine reads: a plane per channel (0 blue, 1 green,
// 2 red), each row-major with the bottom row first, 16-bit samples. The readers store the
// values a load gives (0..255, -1 past the end of a cut-off file), so each plane row is one
// run of a file's or a picture's row: a load writes it row by row, with no transposition, and
// the engine takes it as it is. Half the memory of the pair's 32-bit layout. The memory is a
// PageBlock: on huge pages while they come fast, mapped before it is written, kept while the
// frames that follow fit.
class FramePlanes {
 public:
  FramePlanes() = default;  // 0 x 0
  FramePlanes(FramePlanes&& other) noexcept;  // leaves other 0 x 0
  FramePlanes& operator=(FramePlanes&& other) noexcept;

  // Room for width x height samples of undefined value; the size must be within 2048 x 1536
  // (std::invalid_argument otherwise): the readers judge a frame against those limits first.
  void resize(int32_t width, int32_t height);

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }

  // Row y (0 = bottom) of one channel: width samples.
  int16_t* row(int32_t channel, int32_t y) {
    return reinterpret_cast<int16_t*>(m_memory.data()) + offset(channel, y);
  }
  const int16_t* row(int32_t channel, int32_t y) const {
    return reinterpret_cast<const int16_t*>(m_memory.data()) + offset(channel, y);
  }

 private:
  size_t offset(int32_t channel, int32_t y) const {
    return (size_t(channel) * size_t(m_height) + size_t(y)) * size_t(m_width);
  }

  PageBlock m_memory;
  int32_t m_width = 0;   // pixels
  int32_t m_height = 0;  // pixels
};

}  // namespace stereoprobe
