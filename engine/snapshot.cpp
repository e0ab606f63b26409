#include "engine/snapshot.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace stereoprobe::engine {

namespace {

// Column-major samples into row-major planes, a tile of kTileColumns columns at a time: the
// tile's columns are read in step, row by row, so each plane row of the tile is written as one
// run (32 bytes) instead of one sample per cache line per column.
void copyPlanes(const SampleView& view, FramePlanes& planes) {
  constexpr int32_t kTileColumns = 16;
  planes.resize(view.width, view.height);
  for (int32_t firstX = 0; firstX < view.width; firstX += kTileColumns) {
    const int32_t columns = std::min(kTileColumns, view.width - firstX);
    const int32_t* tile = view.samples.data() + firstX * view.columnStride;
    for (int32_t y = 0; y < view.height; ++y) {
      for (int32_t c = 0; c < 3; ++c) {
        int16_t* out = planes.row(c, y) + firstX;
        for (int32_t i = 0; i < columns; ++i) {
          out[i] = static_cast<int16_t>(std::clamp(tile[i * view.columnStride + 3 * y + c], -1, 255));
        }
      }
    }
  }
}

std::string sizesText(int32_t leftWidth, int32_t leftHeight, int32_t rightWidth, int32_t rightHeight) {
  return "snapshot: the two frames differ in size (" + std::to_string(leftWidth) + " x " +
         std::to_string(leftHeight) + " and " + std::to_string(rightWidth) + " x " +
         std::to_string(rightHeight) + ")";
}

}  // namespace

StereoSnapshot StereoSnapshot::take(const SampleView& left, const SampleView& right) {
  if (!viewIsConsistent(left) || !viewIsConsistent(right)) {
    throw std::invalid_argument("snapshot: a view reaches past its samples");
  }
  if (left.width != right.width || left.height != right.height) {
    throw std::invalid_argument(sizesText(left.width, left.height, right.width, right.height));
  }
  StereoSnapshot snapshot;
  if (left.width == 0 || left.height == 0) return snapshot;
  copyPlanes(left, snapshot.m_frames[0]);
  copyPlanes(right, snapshot.m_frames[1]);
  return snapshot;
}

StereoSnapshot StereoSnapshot::of(FramePlanes left, FramePlanes right) {
  if (left.width() != right.width() || left.height() != right.height()) {
    throw std::invalid_argument(sizesText(left.width(), left.height(), right.width(), right.height()));
  }
  StereoSnapshot snapshot;
  if (left.width() == 0 || left.height() == 0) return snapshot;
  snapshot.m_frames[0] = std::move(left);
  snapshot.m_frames[1] = std::move(right);
  return snapshot;
}

void StereoSnapshot::giveBack(FramePlanes& left, FramePlanes& right) {
  left = std::move(m_frames[0]);
  right = std::move(m_frames[1]);
}

}  // namespace stereoprobe::engine
