#include "engine/row_sweeper.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/engine/engine_fixtures.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

// The window rows' kept pixel costs stand in for working the leaving row's costs out again.
// Both ways must give the same column sums at every row, whichever way the window moves and
// however far it hangs over the frame's top or bottom; the recomputing way is the one the
// literal rule's tests cover at every size (it is what the sweeper falls back to beyond its
// memory budget).
TEST(RowSweeper, KeptRowCostsGiveTheSumsOfCostsWorkedOutAgain) {
  struct Case {
    const char* name;
    int32_t width, height, radius, minDisparity, count;
    int32_t censusRadius;  // 0: the SAD cost
  } const kCases[] = {
      {"radius 0", 19, 6, 0, 0, 9, 0},
      {"radius 2, negative disparities", 23, 9, 2, -4, 12, 0},
      {"window taller than the frame", 17, 4, 5, 1, 7, 0},
      {"census, one plane", 21, 8, 1, 0, 10, 1},
      {"census, two planes", 21, 8, 2, -2, 11, 2},
      {"census, three planes", 18, 7, 3, 0, 6, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PairPtr pair = randomDotPair(c.width, c.height, -3, -5);
    const engine::StereoSnapshot frames = snapshotOf(*pair);
    std::optional<engine::CensusCodes> census;
    if (c.censusRadius > 0) census = engine::CensusCodes::of(frames, c.censusRadius);
    const engine::detail::RowSweeper::Setup kept{.radius = c.radius,
                                                  .minDisparity = c.minDisparity,
                                                  .count = c.count,
                                                  .rightWinners = false,
                                                  .rivals = false,
                                                  .neighbours = false,
                                                  .slice = false,
                                                  .census = census ? &*census : nullptr};
    engine::detail::RowSweeper::Setup workedOut = kept;
    workedOut.keptRowsBytes = 0;
    forEachTarget([&] {
      engine::detail::RowSweeper fast(frames, 1, c.height, kept);
      engine::detail::RowSweeper slow(frames, 1, c.height, workedOut);
      const size_t size = size_t(c.width) * fast.lanes();
      const auto expectSameSums = [&](int32_t y) {
        std::vector<uint32_t> expected(size), actual(size);
        slow.sweepCosts(expected.data());
        fast.sweepCosts(actual.data());
        ASSERT_EQ(expected, actual) << "row " << y;
      };
      // Up from the bottom row to the top one, down again, and a fresh start in the middle.
      ASSERT_TRUE(fast.startAt(1));
      ASSERT_TRUE(slow.startAt(1));
      expectSameSums(1);
      for (int32_t y = 2; y <= c.height; ++y) {
        fast.stepTo(y);
        slow.stepTo(y);
        expectSameSums(y);
      }
      for (int32_t y = c.height - 1; y >= 1; --y) {
        fast.stepDownTo(y);
        slow.stepDownTo(y);
        expectSameSums(y);
      }
      const int32_t middle = (c.height + 1) / 2;
      ASSERT_TRUE(fast.startAt(middle));
      ASSERT_TRUE(slow.startAt(middle));
      for (int32_t y = middle + 1; y <= c.height; ++y) {
        fast.stepTo(y);
        slow.stepTo(y);
        expectSameSums(y);
      }
    });
  }
}

}  // namespace
}  // namespace stereoprobe::testing
