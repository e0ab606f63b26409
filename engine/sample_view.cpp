/*
 * Checks a frame view by 64-bit arithmetic on its sizes, reading no sample.
 */
#include "engine/sample_view.h"

namespace stereoprobe::engine {

bool viewIsConsistent(const SampleView& view) {
  if (view.width < 0 || view.height < 0) return false;
  if (view.width == 0 || view.height == 0) return true;
  if (view.columnStride < int64_t{3} * view.height) return false;
  // The last column needs no full stride: 2 x 4 pixels at stride 16 need 16 + 12 = 28.
  const int64_t needed = int64_t{view.width - 1} * view.columnStride + int64_t{3} * view.height;
  return needed <= static_cast<int64_t>(view.samples.size());
}

}  // namespace stereoprobe::engine
