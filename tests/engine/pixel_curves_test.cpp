/*
 * Checks the cost curve of a single pixel and the cost slice of a single row against a cost volume
 * computed literally. Small random-dot pairs go through pixelCurves, costSlice and the full map,
 * and the results must agree exactly, since the costs are integers. The literal side works in two
 * steps: literalCostVolume gives the raw costs, and literalAggregated turns those into the costs
 * the winner is taken from. The parameter sets in kParamCases are shared by the tests, and the
 * first set also serves alone where one aggregated case is enough.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_sgm.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

using engine::Aggregation;
using engine::CostKind;
using engine::MatchParams;
using engine::sampleViewOf;

engine::PixelCurves curvesOf(const TStereoPair& pair, int32_t x, int32_t y, const MatchParams& params) {
  return engine::pixelCurves(sampleViewOf(pair, Side::Left), sampleViewOf(pair, Side::Right), x, y, params);
}

// Entry i of the result is the cost at d = v.dmin + i, the order in which the engine's curves are
// compared with it.
std::vector<int32_t> volumeCurve(const Volume& v, int32_t x, int32_t y) {
  std::vector<int32_t> curve;
  for (int32_t d = v.dmin; d < v.dmin + v.count; ++d) curve.push_back(int32_t(v.at(x, y, d)));
  return curve;
}

// The sets cover ranges that start below, at and above zero, both costs, and default, zero and
// explicit penalties. Keep the first one semi-global: the winner test reads its aggregated curve,
// and the test outside the frame shows that curve missing although aggregation is on.
const MatchParams kParamCases[] = {
    {.radius = 0, .minDisparity = -3, .maxDisparity = 6, .cost = CostKind::Census,
     .censusRadius = 2, .aggregation = Aggregation::Sgm8},
    {.radius = 1, .minDisparity = 0, .maxDisparity = 8, .cost = CostKind::Census,
     .censusRadius = 1, .aggregation = Aggregation::Sgm4, .p1 = 0, .p2 = 0},
    {.radius = 2, .minDisparity = -2, .maxDisparity = 5, .cost = CostKind::Sad,
     .aggregation = Aggregation::Sgm8, .p1 = 30, .p2 = 900},
    {.radius = 1, .minDisparity = 1, .maxDisparity = 4, .cost = CostKind::Census,
     .censusRadius = 3, .aggregation = Aggregation::Box},
};

TEST(PixelCurves, GiveTheRawAndTheAggregatedCostOfEveryPixel) {
  const PairPtr pair = randomDotPair(17, 11, -2, -4);
  cutOff(*pair, Side::Left, 17 * 9 + 4);
  for (const MatchParams& params : kParamCases) {
    SCOPED_TRACE("radius " + std::to_string(params.radius) + " paths " +
                 std::to_string(engine::pathCount(params.aggregation)));
    const Volume c = literalCostVolume(*pair, params);
    const Volume s = literalAggregated(c, params);
    for (int32_t y = 1; y <= 11; ++y) {
      for (int32_t x = 1; x <= 17; ++x) {
        const engine::PixelCurves curves = curvesOf(*pair, x, y, params);

        // ASSERT rather than EXPECT ends the test at the first differing pixel, which the message
        // names, instead of listing up to 187 of them.
        ASSERT_EQ(volumeCurve(c, x, y), curves.cost) << "X " << x << " Y " << y;
        if (params.aggregation == Aggregation::Box) {
          // With box aggregation the raw cost is already what the winner is taken from, so no
          // second curve is given.
          ASSERT_TRUE(curves.aggregated.empty());
        } else {
          ASSERT_EQ(volumeCurve(s, x, y), curves.aggregated) << "X " << x << " Y " << y;
        }
      }
    }
  }
}

// X runs 1..12 and Y 1..9 here, so X 0 and X 13 are the first columns outside on either side. A
// raw cost still exists there for all ten disparities of -3..6, but no aggregated one.
TEST(PixelCurves, OutsideTheFrameGiveTheRawCostAlone) {
  const PairPtr pair = randomDotPair(12, 9, -1, -2);
  const MatchParams params = kParamCases[0];
  struct Case {
    int32_t x;
    int32_t y;
  } const kAims[] = {{0, 5}, {13, 1}, {4, -3}, {-100, 100}};
  for (const Case& aim : kAims) {
    SCOPED_TRACE(std::to_string(aim.x) + ", " + std::to_string(aim.y));

    const engine::PixelCurves curves = curvesOf(*pair, aim.x, aim.y, params);

    std::vector<int32_t> expected;
    for (int32_t d = params.minDisparity; d <= params.maxDisparity; ++d) {
      expected.push_back(literalCostOf(*pair, params, aim.x, aim.y, d));
    }
    EXPECT_EQ(expected, curves.cost);
    EXPECT_TRUE(curves.aggregated.empty());
  }
  // The pixel lies inside the frame; the census radius is out of range, and that yields an empty
  // curve rather than an error.
  EXPECT_TRUE(curvesOf(*pair, 3, 3, {.censusRadius = 4}).cost.empty());
}

TEST(PixelCurves, TheWinnerOfTheAggregatedCurveIsTheMapsEstimate) {
  const PairPtr pair = randomDotPair(21, 12, -2, -5);
  MatchParams params = kParamCases[0];
  params.subpixel = true;
  const engine::DisparityResult map = computed(*pair, params, {.winnerCosts = true}, 0);

  for (int32_t y = 1; y <= 12; ++y) {
    for (int32_t x = 1; x <= 21; ++x) {
      // The curve carries no disparities of its own, so winnerOf needs the minimum to turn an
      // index into one.
      const engine::CurveWinner winner =
          engine::winnerOf(curvesOf(*pair, x, y, params).aggregated, params.minDisparity);

      // Pixels count from 1 and the map from 0, row after row: X 1 Y 1 is entry 0, X 21 Y 12 is 11
      // * 21 + 20 = 251.
      const size_t at = size_t(y - 1) * 21 + x - 1;
      ASSERT_EQ(map.winnerCost[at], winner.cost);
      // The map stores floats, so the winner's subpixel value is narrowed before the exact
      // comparison.
      ASSERT_EQ(map.disparity[at], static_cast<float>(winner.subpixelDisparity));
    }
  }
}

// Returns void because gtest's ASSERT macros require it; a failed one leaves this helper only, and
// the calling test goes on. The sizes are asserted first, as the loops below index by them.
void expectSliceOfVolume(const engine::CostSlice& slice, const Volume& v, int32_t y) {
  ASSERT_EQ(v.width, slice.width);
  ASSERT_EQ(v.dmin, slice.minDisparity);
  ASSERT_EQ(v.count, slice.count);
  ASSERT_EQ(size_t(v.width) * v.count, slice.cost.size());
  for (int32_t x = 1; x <= v.width; ++x) {
    const std::vector<int32_t> curve = volumeCurve(v, x, y);
    for (int32_t i = 0; i < v.count; ++i) {
      // A slice holds one full row of pixels per disparity: at width 19, the third disparity at X
      // 5 is entry 2 * 19 + 4 = 42.
      ASSERT_EQ(curve[size_t(i)], slice.cost[size_t(i) * v.width + x - 1]) << "X " << x << " d " << v.dmin + i;
    }
    ASSERT_EQ(literalArgmin(curve, v.dmin), slice.winner[size_t(x) - 1]) << "X " << x;
  }
}

TEST(CostSliceOfAnyCost, IsTheVolumeTheWinnerIsTakenFromOnEveryTarget) {
  const PairPtr pair = randomDotPair(19, 10, -3, -5);
  cutOff(*pair, Side::Right, 19 * 8 + 2);
  const engine::StereoSnapshot frames = snapshotOf(*pair);
  forEachTarget([&] {
    for (const MatchParams& params : kParamCases) {
      SCOPED_TRACE("radius " + std::to_string(params.radius) + " paths " +
                   std::to_string(engine::pathCount(params.aggregation)));
      const Volume c = literalCostVolume(*pair, params);
      const Volume s = params.aggregation == Aggregation::Box ? c : literalAggregated(c, params);
      // The first row, an inner one and the last.
      for (int32_t y : {1, 6, 10}) {
        SCOPED_TRACE("Y " + std::to_string(y));
        for (int32_t threads : {1, 2}) {
          const auto slice = engine::costSlice(frames, y, params, {}, nullptr, threads);

          ASSERT_TRUE(std::holds_alternative<engine::CostSlice>(slice));
          expectSliceOfVolume(std::get<engine::CostSlice>(slice), s, y);
        }
        // This overload takes views instead of a snapshot and gives the raw costs even when params
        // ask for aggregation, hence c and not s.
        expectSliceOfVolume(engine::costSlice(sampleViewOf(*pair, Side::Left),
                                              sampleViewOf(*pair, Side::Right), y, params),
                            c, y);
      }
    }
  });
}

TEST(CostSliceOfAnyCost, RefusesARowOutsideTheFrameWithAggregationAndStopsWhenAsked) {
  const PairPtr pair = randomDotPair(19, 10, -3, -5);
  const engine::StereoSnapshot frames = snapshotOf(*pair);
  // Raised before the call, so the cancelled result does not depend on timing.
  const std::atomic<bool> stop = true;

  const auto outside = engine::costSlice(frames, 11, kParamCases[0], {}, nullptr);
  const auto stopped = engine::costSlice(frames, 5, kParamCases[0], {}, &stop);
  const auto invalid = engine::costSlice(frames, 5, {.radius = 12}, {}, nullptr);

  ASSERT_TRUE(std::holds_alternative<engine::EngineError>(outside));
  EXPECT_EQ("row 11 is outside the frame's rows 1..10", std::get<engine::EngineError>(outside).reason);
  ASSERT_TRUE(std::holds_alternative<engine::EngineError>(stopped));
  EXPECT_EQ(engine::EngineStatus::Cancelled, std::get<engine::EngineError>(stopped).status);
  ASSERT_TRUE(std::holds_alternative<engine::EngineError>(invalid));
  EXPECT_EQ("radius 12 is outside 0..10", std::get<engine::EngineError>(invalid).reason);
}

}  // namespace
}  // namespace stereoprobe::testing
