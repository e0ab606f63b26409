/*
 * Checks the costs of a single pixel over a disparity range, the winner read off such a curve, and
 * the slice that holds the curves of a whole row. Curves and slices are compared with literal
 * costs, while winnerOf is tried first on short hand-worked curves and then on real ones against a
 * literal map. In each of them an index is a disparity less the start of the range, so the same
 * dmin has to go into making a curve and into reading it. Aims and rows may lie outside the frame,
 * and a refused range gives an empty result.
 */
#include "engine/cost_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_rule.h"

namespace stereoprobe::testing {
namespace {

using engine::sampleViewOf;

std::vector<int32_t> curveOf(const TStereoPair& pair, int32_t x, int32_t y, int32_t radius,
                             int32_t dmin, int32_t dmax) {
  return engine::costCurve(sampleViewOf(pair, Side::Left), sampleViewOf(pair, Side::Right), x, y,
                           radius, dmin, dmax);
}

// The aims include the corners, points just outside the frame and the int32 extremes, where
// coordinate arithmetic done in 32 bits could overflow.
TEST(CostCurve, IsTheTablesCentreCellForEveryDisparity) {
  const PairPtr pair = randomDotPair(27, 15, -2, -4);
  cutOff(*pair, Side::Right, 27 * 13 + 3);
  struct Case {
    int32_t x;
    int32_t y;
  } const kAims[] = {{1, 1}, {14, 8}, {27, 15}, {0, 0}, {-5000, 3}, {30, 1000000000},
                     {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
  for (const Case& aim : kAims) {
    for (int32_t radius : {0, 1, 4, 10}) {
      SCOPED_TRACE("aim " + std::to_string(aim.x) + ", " + std::to_string(aim.y) + " radius " +
                   std::to_string(radius));

      const std::vector<int32_t> curve = curveOf(*pair, aim.x, aim.y, radius, -6, 9);

      // -6..9 holds 9 + 6 + 1 = 16 disparities. This has to be an ASSERT, because the loop below
      // indexes the curve without checking its size.
      ASSERT_EQ(16u, curve.size());
      // For the aim at the int32 minimum, d = 1..9 would overflow x - d and is skipped, while d =
      // -6..0 is still compared.
      for (int32_t d = -6; d <= 9; ++d) {
        // referenceCell's right aim is x - d as an int32: only where that does not overflow.
        if (int64_t{aim.x} - d < std::numeric_limits<int32_t>::min()) continue;
        EXPECT_EQ(literalCost(*pair, aim.x, aim.y, d, radius), curve[size_t(d + 6)]) << "d " << d;
      }
    }
  }
}

TEST(CostCurve, IsExactForSamplesOutsideTheUsualRange) {
  const PairPtr pair = randomDotPair(9, 9, 0, 0);
  // Index [4][4] is the aimed pixel (5, 5), and [3][4] is (4, 5), which it meets at d = 1. Their
  // absolute differences are 1009 + 900 + 69997 = 71906, so that one pixel already costs more than
  // 16 bits can hold.
  pair->LeftPixels[4][4] = {1000, -500, 70000};
  pair->RightPixels[3][4] = {-9, 400, 3};

  const std::vector<int32_t> curve = curveOf(*pair, 5, 5, 1, -2, 2);

  for (int32_t d = -2; d <= 2; ++d) EXPECT_EQ(literalCost(*pair, 5, 5, d, 1), curve[size_t(d + 2)]);
}

TEST(CostCurve, IsEmptyForARangeTheEngineRefuses) {
  const PairPtr pair = randomDotPair(9, 9, 0, 0);

  // The three ranges are reversed, start below -2047, and hold 1025 values, one more than the
  // largest range used in these tests.
  EXPECT_TRUE(curveOf(*pair, 5, 5, 1, 3, 2).empty());
  EXPECT_TRUE(curveOf(*pair, 5, 5, 1, -3000, 2).empty());
  EXPECT_TRUE(curveOf(*pair, 5, 5, 1, 0, 1024).empty());
}

// The expected fields are d*, its cost, the peak ratio and the subpixel estimate. In the first
// case the best cost is 10 at d = 2; the rival is the least cost outside d* +- 1, here 40, so the
// ratio is 40 / 10 = 4. The estimate adds (c- - c+) / (2 (c- - 2 c0 + c+)) = -10 / 60 to d*, which
// gives about 1.83.
TEST(WinnerOf, ReadsTheRuleOffACurve) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<int32_t> curve;
    int32_t minDisparity;
    engine::CurveWinner expected;
  } const kCases[] = {
      {"clear minimum", {50, 20, 10, 30, 40}, 0, {2, 10, 4.0f, 2.0 + (20.0 - 30.0) / (2.0 * 30.0)}},
      {"ties to the smallest d", {9, 4, 7, 4, 8}, -2, {-1, 4, 1.0f, -1.0 + (9.0 - 7.0) / (2.0 * 8.0)}},
      {"at the low end: no subpixel", {1, 5, 9, 9}, 10, {10, 1, 9.0f, 10.0}},
      {"at the high end: no subpixel", {9, 9, 5, 1}, 0, {3, 1, 9.0f, 3.0}},
      // A winner inside the range always has c- > c0 <= c+ (ties go left), so the curvature
      // is positive there; equal neighbours on the right still move the estimate.
      {"flat to the right", {8, 3, 3, 3, 8}, 0, {1, 3, 1.0f, 1.0 + 5.0 / 10.0}},
      {"zero best, rival above", {0, 5, 6, 7}, 0, {0, 0, inf, 0.0}},
      {"zero best, zero rival", {0, 0, 0, 0}, 0, {0, 0, 1.0f, 0.0}},
      {"no d outside d* +- 1", {4, 2, 4}, 5, {6, 2, nan, 6.0 + 0.0 / (2.0 * 4.0)}},
      {"one value", {7}, 3, {3, 7, nan, 3.0}},
      {"empty", {}, 4, {4, 0, nan, 4.0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);

    const engine::CurveWinner winner = engine::winnerOf(c.curve, c.minDisparity);

    EXPECT_EQ(c.expected.disparity, winner.disparity);
    EXPECT_EQ(c.expected.cost, winner.cost);
    // NaN compares unequal even to itself, so a missing ratio needs its own check.
    if (std::isnan(c.expected.peakRatio)) {
      EXPECT_TRUE(std::isnan(winner.peakRatio));
    } else {
      EXPECT_EQ(c.expected.peakRatio, winner.peakRatio);
    }
    EXPECT_EQ(c.expected.subpixelDisparity, winner.subpixelDisparity);
  }
}

TEST(WinnerOf, AgreesWithTheMapOfTheEngine) {
  const PairPtr pair = randomDotPair(21, 12, -2, -5);
  const engine::MatchParams params{.radius = 2, .minDisparity = -1, .maxDisparity = 8,
                                   .subpixel = true};
  const engine::DisparityResult map = literalMap(*pair, params, {.winnerCosts = true, .peakRatios = true});

  for (int32_t y = 1; y <= 12; ++y) {
    for (int32_t x = 1; x <= 21; ++x) {
      const engine::CurveWinner winner = engine::winnerOf(curveOf(*pair, x, y, 2, -1, 8), -1);

      const size_t at = size_t(y - 1) * 21 + x - 1;
      ASSERT_EQ(map.winnerCost[at], winner.cost);
      // The winner's estimate is a double and the map holds floats, so it is rounded the same way
      // before the exact comparison.
      ASSERT_EQ(map.disparity[at], static_cast<float>(winner.subpixelDisparity));
      // Where the map has no ratio, only the cost and the disparity are compared.
      if (!std::isnan(map.peakRatio[at])) {
        ASSERT_EQ(map.peakRatio[at], winner.peakRatio);
      }
    }
  }
}

// The sizes are asserted before the loops index into the slice.
void expectSliceFollowsTheRule(const TStereoPair& pair, int32_t y, int32_t radius, int32_t dmin,
                               int32_t dmax) {
  const engine::CostSlice slice = engine::costSlice(
      sampleViewOf(pair, Side::Left), sampleViewOf(pair, Side::Right), y, radius, dmin, dmax);

  const int32_t width = pair.FrameWidth;
  ASSERT_EQ(width, slice.width);
  ASSERT_EQ(dmin, slice.minDisparity);
  ASSERT_EQ(dmax - dmin + 1, slice.count);
  ASSERT_EQ(size_t(width) * slice.count, slice.cost.size());
  ASSERT_EQ(size_t(width), slice.winner.size());
  for (int32_t x = 1; x <= width; ++x) {
    const std::vector<int32_t> curve = literalCurve(pair, x, y, radius, dmin, dmax);
    for (int32_t d = dmin; d <= dmax; ++d) {
      // The slice stores a full row of X for one disparity after another. With width 26 and dmin =
      // -4, X 3 at d = 0 is at 4 * 26 + 2 = 106.
      ASSERT_EQ(curve[size_t(d - dmin)], slice.cost[size_t(d - dmin) * width + x - 1])
          << "X " << x << " d " << d;
    }
    ASSERT_EQ(literalArgmin(curve, dmin), slice.winner[size_t(x) - 1]) << "X " << x;
  }
}

// Rows 0, 15 and -100000 lie outside the 13 rows of the frame and must still follow the rule.
// -600..423 is a range of 1024 values, and 20..40 runs past the frame's width of 26.
TEST(CostSlice, FollowsTheRuleOnEveryTarget) {
  const PairPtr pair = randomDotPair(26, 13, -3, -5);
  cutOff(*pair, Side::Left, 26 * 11 + 9);
  struct Case {
    int32_t y;
    int32_t radius;
    int32_t dmin;
    int32_t dmax;
  } const kCases[] = {{1, 0, 0, 7},    {7, 3, -4, 9},     {13, 10, -2, 2},  {12, 2, 20, 40},
                      {0, 1, 0, 5},    {-100000, 2, 1, 3}, {15, 2, -1, 1},  {5, 4, -2047, -2040},
                      {6, 1, -600, 423}};
  forEachTarget([&] {
    for (const Case& c : kCases) {
      SCOPED_TRACE("Y " + std::to_string(c.y) + " radius " + std::to_string(c.radius) + " range " +
                   std::to_string(c.dmin) + ".." + std::to_string(c.dmax));
      expectSliceFollowsTheRule(*pair, c.y, c.radius, c.dmin, c.dmax);
    }
  });
}

TEST(CostSlice, IsEmptyForARangeTheEngineRefuses) {
  const PairPtr pair = randomDotPair(9, 9, 0, 0);

  const engine::CostSlice slice = engine::costSlice(
      sampleViewOf(*pair, Side::Left), sampleViewOf(*pair, Side::Right), 3, 1, 5, 4);

  EXPECT_EQ(0, slice.count);
  EXPECT_TRUE(slice.cost.empty());
}

}  // namespace
}  // namespace stereoprobe::testing
