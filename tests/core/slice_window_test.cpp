#include "core/slice_window.h"

#include <gtest/gtest.h>

namespace stereoprobe {
namespace {

TEST(WindowsInside, BothWindowsAndTheRowsMustLieWithinTheFrame) {
  struct Case {
    int32_t x, y, d, r;
    bool inside;
  } const kCases[] = {
      {5, 5, 0, 0, true},      // the pixel alone
      {1, 1, 0, 0, true},      // the corner pixel alone
      {1, 5, 0, 1, false},     // left window crosses the left edge
      {2, 5, 0, 1, true},      // touches it
      {9, 5, 0, 1, true},      // touches the right edge (width 10)
      {10, 5, 0, 1, false},    // crosses it
      {5, 5, 3, 1, true},      // right window at x = 2
      {5, 5, 4, 1, false},     // right window at x = 1 crosses the left edge
      {5, 5, -4, 1, true},     // right window at x = 9
      {5, 5, -5, 1, false},    // right window at x = 10 crosses the right edge
      {5, 1, 0, 1, false},     // rows below the frame
      {5, 8, 0, 0, true},      // top row (height 8)
      {5, 8, 0, 1, false},     // rows above it
      {5, 5, 2047, 0, false},  // far outside, no overflow
      {5, 5, -2047, 10, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " d " << c.d << " r " << c.r);
    EXPECT_EQ(c.inside, windowsInside(c.x, c.y, c.d, c.r, 10, 8));
  }
}

TEST(SliceCellsInside, LaysOutOneFlagPerCellInTheSlicesOrder) {
  const std::vector<uint8_t> inside = sliceCellsInside(2, 1, -1, 1, 4, 3);

  // d = -1: right window at x + 1; x = 2 only (x = 3 puts it at 4, touching the edge: outside).
  // d = 0: x = 2, 3. d = 1: right window at x - 1; x = 3 only.
  const std::vector<uint8_t> expected{0, 1, 0, 0,  0, 1, 1, 0,  0, 0, 1, 0};
  EXPECT_EQ(expected, inside);
}

}  // namespace
}  // namespace stereoprobe
