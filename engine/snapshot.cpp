#include "engine/snapshot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace stereoprobe::engine {

namespace {

void copyPlanes(const SampleView& view, int16_t* planes) {
  const size_t planeSize = size_t(view.width) * view.height;
  for (int32_t x = 0; x < view.width; ++x) {
    const int32_t* column = view.samples.data() + x * view.columnStride;
    for (int32_t y = 0; y < view.height; ++y) {
      for (int32_t c = 0; c < 3; ++c) {
        planes[c * planeSize + size_t(y) * view.width + x] =
            static_cast<int16_t>(std::clamp(column[3 * y + c], -1, 255));
      }
    }
  }
}

}  // namespace

StereoSnapshot StereoSnapshot::take(const SampleView& left, const SampleView& right) {
  if (!viewIsConsistent(left) || !viewIsConsistent(right)) {
    throw std::invalid_argument("snapshot: a view reaches past its samples");
  }
  if (left.width != right.width || left.height != right.height) {
    throw std::invalid_argument("snapshot: the two views differ in size (" +
                                std::to_string(left.width) + " x " + std::to_string(left.height) +
                                " and " + std::to_string(right.width) + " x " +
                                std::to_string(right.height) + ")");
  }
  StereoSnapshot snapshot;
  if (left.width == 0 || left.height == 0) return snapshot;
  snapshot.m_width = left.width;
  snapshot.m_height = left.height;
  const size_t planeSize = size_t(left.width) * left.height;
  snapshot.m_samples.resize(2 * 3 * planeSize);
  copyPlanes(left, snapshot.m_samples.data());
  copyPlanes(right, snapshot.m_samples.data() + 3 * planeSize);
  return snapshot;
}

}  // namespace stereoprobe::engine
