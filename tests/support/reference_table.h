#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/shift_table.h"

namespace stereoprobe::testing {

// One cell of the comparison table read literally from its definition, one pixel pair at a
// time: over every window offset, 768 when either pixel lies outside the shared frame size,
// else the sum of the three absolute sample differences. The real table sums runs of columns
// instead; this is what it is checked against. `radius` must already lie in 0..10.
inline int32_t referenceCell(const TStereoPair& pair, FramePoint left, FramePoint right,
                             int32_t radius, int32_t i, int32_t n) {
  auto inside = [](int64_t index, int32_t size) { return index >= 0 && index < size; };
  int32_t sum = 0;
  for (int64_t dy = -radius; dy <= radius; ++dy) {
    for (int64_t dx = -radius; dx <= radius; ++dx) {
      const int64_t xL = left.x + dx - 1;
      const int64_t yL = left.y + dy - 1;
      const int64_t xR = int64_t{right.x} + i + dx - 1;
      const int64_t yR = int64_t{right.y} + n + dy - 1;
      if (!inside(xL, pair.FrameWidth) || !inside(yL, pair.FrameHeight) ||
          !inside(xR, pair.FrameWidth) || !inside(yR, pair.FrameHeight)) {
        sum += kOutsideCost;
        continue;
      }
      for (int c = 0; c < kChannels; ++c) {
        sum += std::abs(pair.LeftPixels[xL][yL][c] - pair.RightPixels[xR][yR][c]);
      }
    }
  }
  return sum;
}

}  // namespace stereoprobe::testing
