/*
 * Manages the memory of one frame's three 16-bit planes: resizing replaces the block only when it
 * is too small, and moving hands it over together with its size.
 */
#include "core/frame_planes.h"

#include <stdexcept>
#include <utility>

#include "core/stereo_pair.h"

namespace stereoprobe {

FramePlanes::FramePlanes(FramePlanes&& other) noexcept
    : m_memory(std::move(other.m_memory)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)) {}

FramePlanes& FramePlanes::operator=(FramePlanes&& other) noexcept {
  m_memory = std::move(other.m_memory);
  // Zeroed so that other no longer describes samples whose memory it gave up.
  m_width = std::exchange(other.m_width, 0);
  m_height = std::exchange(other.m_height, 0);
  return *this;
}

void FramePlanes::resize(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > kMaxFrameWidth || height > kMaxFrameHeight) {
    throw std::invalid_argument("frame planes: size outside the limits");
  }
  // The largest frame needs 2048 * 1536 * 3 * 2 = 18,874,368 bytes.
  const size_t bytes = size_t(width) * size_t(height) * kChannels * sizeof(int16_t);
  if (bytes > m_memory.size()) {
    m_memory = PageBlock();  // the old pages go before the new ones come
    m_memory = PageBlock(bytes);
  }
  m_width = width;
  m_height = height;
}

}  // namespace stereoprobe
