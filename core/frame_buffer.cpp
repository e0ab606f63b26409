/*
 * Gives column-major views of samples, either over one side of a pair or over a block that is
 * replaced when a frame outgrows it and reused otherwise.
 */
#include "core/frame_buffer.h"

#include <stdexcept>

namespace stereoprobe {

SampleColumns columnsOf(FrameSamples& samples) {
  return {samples[0][0].data(), int64_t{kMaxFrameHeight} * kChannels};
}

void FrameBuffer::resize(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > kMaxFrameWidth || height > kMaxFrameHeight) {
    throw std::invalid_argument("frame buffer: size outside the limits");
  }
  const size_t bytes = size_t(width) * size_t(height) * kChannels * sizeof(int32_t);
  if (bytes > m_memory.size()) {
    m_memory = PageBlock();  // the old pages go before the new ones come: one frame at a time
    m_memory = PageBlock(bytes);
  }
  m_width = width;
  m_height = height;
}

// The stride follows the current height, so a view taken before a resize may no longer match the
// layout, even if the memory stayed.
SampleColumns FrameBuffer::columns() {
  return {reinterpret_cast<int32_t*>(m_memory.data()), columnStride()};
}

std::span<const int32_t> FrameBuffer::samples() const {
  return {reinterpret_cast<const int32_t*>(m_memory.data()),
          size_t(m_width) * size_t(columnStride())};
}

}  // namespace stereoprobe
