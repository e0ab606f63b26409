// The uniqueness test refuses a winner that some rival farther than one disparity matches
// within P percent, ties included: where every cost is 0 (a flat region) nothing is unique.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/decision.h"
#include "engine/disparity.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_sgm.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

using engine::CostKind;
using engine::MatchParams;

PairPtr uniformPair(int32_t width, int32_t height, int32_t value) {
  PairPtr pair = pairOfSize(width, height);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      pair->LeftPixels[x][y] = {value, value, value};
      pair->RightPixels[x][y] = {value, value, value};
    }
  }
  return pair;
}

TEST(Uniqueness, UniformFramesGiveNoEstimateWhereEveryWindowLiesInside) {
  struct Case {
    CostKind cost;
    int32_t radius;
    int32_t dmin;
    int32_t dmax;
    int32_t value;
  } const kCases[] = {{CostKind::Sad, 2, 0, 6, 0},     {CostKind::Sad, 0, -3, 3, 200},
                      {CostKind::Census, 1, 0, 5, 90}, {CostKind::Census, 0, -2, 4, 0},
                      {CostKind::Sad, 3, 1, 4, 255},   {CostKind::Census, 2, 2, 9, 17}};
  constexpr int32_t kWidth = 30, kHeight = 16;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.cost == CostKind::Sad ? "SAD" : "census") + " radius " +
                 std::to_string(c.radius) + " range " + std::to_string(c.dmin) + ".." +
                 std::to_string(c.dmax));
    const PairPtr pair = uniformPair(kWidth, kHeight, c.value);
    const MatchParams params{.radius = c.radius, .minDisparity = c.dmin, .maxDisparity = c.dmax,
                             .uniquenessPercent = 0, .cost = c.cost};

    const engine::DisparityResult map = computed(*pair, params, {}, 0);

    int32_t flat = 0;
    for (int32_t y = 1 + c.radius; y <= kHeight - c.radius; ++y) {
      for (int32_t x = 1 + c.radius + std::max(0, c.dmax); x <= kWidth - c.radius + std::min(0, c.dmin); ++x) {
        ++flat;
        ASSERT_TRUE(std::isinf(map.disparity[size_t(y - 1) * kWidth + x - 1])) << "X " << x << " Y " << y;
      }
    }
    EXPECT_GT(flat, 50);
    // Near the borders the windows that leave the frame cost more: there the rule still
    // finds unique winners.
    expectSameResult(literalMapOf(*pair, params, {}), map);
  }
}

TEST(Uniqueness, ARivalAtExactlyTheMarginRefuses) {
  // A rival exactly (100 + P)% of the winner is refused: 100 x 110 <= 110 x 100.
  EXPECT_FALSE(engine::detail::isUnique(100, 110, 10));
  EXPECT_TRUE(engine::detail::isUnique(100, 111, 10));
  EXPECT_FALSE(engine::detail::isUnique(0, 0, 0));
  EXPECT_TRUE(engine::detail::isUnique(0, 1, 0));
  EXPECT_TRUE(engine::detail::isUnique(5, engine::detail::kNoRival, 100));
}

}  // namespace
}  // namespace stereoprobe::testing
