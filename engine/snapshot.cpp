#include "engine/snapshot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/page_memory.h"

namespace stereoprobe::engine {

namespace {

// Column-major samples into row-major planes, a tile of kTileColumns columns at a time: the
// tile's columns are read in step, row by row, so each plane row of the tile is written as one
// run (32 bytes) instead of one sample per cache line per column.
void copyPlanes(const SampleView& view, int16_t* planes) {
  constexpr int32_t kTileColumns = 16;
  const size_t planeSize = size_t(view.width) * view.height;
  for (int32_t firstX = 0; firstX < view.width; firstX += kTileColumns) {
    const int32_t columns = std::min(kTileColumns, view.width - firstX);
    const int32_t* tile = view.samples.data() + firstX * view.columnStride;
    for (int32_t y = 0; y < view.height; ++y) {
      int16_t* out = planes + size_t(y) * view.width + firstX;
      for (int32_t i = 0; i < columns; ++i) {
        const int32_t* sample = tile + i * view.columnStride + 3 * y;
        for (int32_t c = 0; c < 3; ++c) {
          out[c * planeSize + i] = static_cast<int16_t>(std::clamp(sample[c], -1, 255));
        }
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
  reserveOnPages(snapshot.m_samples, 2 * 3 * planeSize);
  snapshot.m_samples.resize(2 * 3 * planeSize);
  copyPlanes(left, snapshot.m_samples.data());
  copyPlanes(right, snapshot.m_samples.data() + 3 * planeSize);
  return snapshot;
}

}  // namespace stereoprobe::engine
