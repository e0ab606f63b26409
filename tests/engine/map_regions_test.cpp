// The regions, causes and sparsification of maps the engine makes, its extras read as they are.
#include "engine/map_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/frame_sums.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_regions.h"
#include "tests/engine/map_checks.h"
#include "tools/samples/scene.h"

namespace stereoprobe::testing {
namespace {

using engine::Cause;

// Stripes two pixels white and two black, on every row; the right frame shows each left pixel
// five columns to the left (true d = 5), so d = 1, 5 and 9 all match it perfectly.
PairPtr stripedPair(int32_t width, int32_t height) {
  PairPtr pair = pairOfSize(width, height);
  const auto level = [](int32_t x) { return ((x % 4) + 4) % 4 < 2 ? 255 : 0; };
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      const int32_t l = level(x), r = level(x + 5);
      pair->LeftPixels[x][y] = {l, l, l};
      pair->RightPixels[x][y] = {r, r, r};
    }
  }
  return pair;
}

TEST(MapRegions, ARepeatedPatternsWrongWinnersAreAmbiguous) {
  const PairPtr pair = stripedPair(40, 9);
  const engine::MatchParams params{.radius = 1, .minDisparity = 0, .maxDisparity = 9};
  const engine::StereoSnapshot frames = snapshotOf(*pair);
  const engine::DisparityResult map = computed(*pair, params, engine::regionExtras(), 1);
  const engine::GroundTruth truth{40, 9, std::vector<float>(40 * 9, 5)};

  const engine::MapRegions figures =
      engine::mapRegionsOf(engine::frameSumsOf(frames, engine::StereoSnapshot::Frame::Left), map, truth, nullptr,
                           engine::RegionRules{}, engine::HolesMode::Bad);

  // X 1..5 match left of the right frame: occluded. From X 7 on every window of d = 5 lies inside
  // the frame and costs 0 as d = 1 does, which wins the tie: wrong, with a rival as good.
  for (int32_t y = 1; y <= 9; ++y) {
    for (int32_t x = 1; x <= 40; ++x) {
      const size_t at = size_t(y - 1) * 40 + x - 1;
      SCOPED_TRACE("X " + std::to_string(x) + " Y " + std::to_string(y));
      if (x <= 5) {
        EXPECT_EQ(Cause::Occluded, figures.causes[at]);
      }
      if (x >= 7) {
        EXPECT_EQ(1, map.disparity[at]);
        EXPECT_EQ(Cause::Ambiguous, figures.causes[at]);
      }
    }
  }
  EXPECT_EQ(0, figures.report.regions[size_t(engine::Region::Textureless)].pixels);
  EXPECT_EQ(0, figures.report.regions[size_t(engine::Region::Discontinuity)].pixels);
}

// The causes and their counts, taken in one pass, against the rule read pixel by pixel: maps
// with holes (the uniqueness test), truths unknown where occluded, thresholds that estimates on
// whole disparities meet exactly (the float test's doubtful band) or that only the exact test
// reads (0 and 10^-120), and every holes mode.
TEST(MapRegions, CausesAndTheirCountsFollowTheRulePixelByPixel) {
  const samples::StereoScene scene = samples::stereoScene({.width = 97, .height = 31, .seed = 4, .maxDisparity = 12});
  const PairPtr pair = pairOfSize(97, 31);
  fill(pair->LeftPixels, scene.left);
  fill(pair->RightPixels, scene.right);
  const engine::StereoSnapshot frames = snapshotOf(*pair);
  const engine::FrameSums left = engine::frameSumsOf(frames, engine::StereoSnapshot::Frame::Left);
  const engine::GroundTruth truth{97, 31, scene.groundTruth};
  const engine::MatchParams params{.radius = 1, .maxDisparity = 15, .uniquenessPercent = 8, .subpixel = true};
  const engine::DisparityResult map = computed(*pair, params, engine::regionExtras(), 2);
  const engine::DecisionCosts costs = engine::decisionCostsOf(map);
  using engine::HolesMode;
  for (const double threshold : {2.0, 1.0, 0.5, 0.0, 1e-120}) {
    for (const HolesMode holes : {HolesMode::Bad, HolesMode::Exclude, HolesMode::Fill}) {
      SCOPED_TRACE("T " + std::to_string(threshold) + ", holes " + std::to_string(int(holes)));
      const engine::RegionRules rules{.badThreshold = threshold, .ambiguityPercent = 30};
      const engine::RegionMap regions = engine::regionMapOf(truth, nullptr, left, rules);
      const std::vector<float> scored =
          holes == engine::HolesMode::Fill ? engine::fillHoles(map.disparity, 97, 31) : map.disparity;
      std::vector<Cause> expected;
      for (size_t at = 0; at < scored.size(); ++at) {
        expected.push_back(literalCause(scored, truth, regions, costs, rules, holes, at));
      }
      const engine::RegionReport expectedReport = literalReport(regions, expected);

      const engine::CausesAndReport actual =
          engine::causesWithReportOf(map.disparity, truth, regions, costs, rules, holes);

      EXPECT_EQ(expected, actual.causes);
      EXPECT_EQ(expected, engine::causesOf(map.disparity, truth, regions, costs, rules, holes));
      for (int32_t r = 0; r < engine::kRegionCount; ++r) {
        EXPECT_EQ(expectedReport.regions[size_t(r)].pixels, actual.report.regions[size_t(r)].pixels);
        EXPECT_EQ(expectedReport.regions[size_t(r)].bad, actual.report.regions[size_t(r)].bad);
      }
      EXPECT_EQ(expectedReport.causes, actual.report.causes);
    }
  }
}

// The confidences of real maps, box and semi-global, sorted whole against the fast count.
TEST(MapRegions, SparsificationOfTheEnginesMapsMatchesTheLiteralSort) {
  const samples::StereoScene scene = samples::stereoScene({.width = 96, .height = 64, .seed = 2, .maxDisparity = 12});
  const PairPtr pair = pairOfSize(96, 64);
  fill(pair->LeftPixels, scene.left);
  fill(pair->RightPixels, scene.right);
  const engine::GroundTruth truth{96, 64, scene.groundTruth};
  struct Case {
    const char* name;
    engine::MatchParams params;
  } const kCases[] = {
      {"SAD, radius 2, uniqueness", {.radius = 2, .maxDisparity = 15, .uniquenessPercent = 5}},
      {"census, SGM-8", {.radius = 0, .maxDisparity = 15, .cost = engine::CostKind::Census,
                         .aggregation = engine::Aggregation::Sgm8}},
      {"SAD, SGM-4, subpixel", {.radius = 1, .maxDisparity = 15, .subpixel = true,
                                .aggregation = engine::Aggregation::Sgm4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const engine::DisparityResult map = computed(*pair, c.params, engine::regionExtras(), 2);
    const engine::DecisionCosts costs = engine::decisionCostsOf(map);
    for (const engine::Confidence kind : {engine::Confidence::Ratio, engine::Confidence::Cost,
                                          engine::Confidence::Curvature}) {
      SCOPED_TRACE(int(kind));
      const engine::Sparsification expected = literalSparsification(kind, map.disparity, truth, costs, 1.0);

      const engine::Sparsification actual = engine::sparsificationOf(kind, map.disparity, truth, costs, 1.0);

      EXPECT_EQ(expected.bad, actual.bad);
      EXPECT_EQ(expected.curve, actual.curve);
      EXPECT_EQ(expected.area, actual.area);
      EXPECT_EQ(expected.optimalArea, actual.optimalArea);
    }
  }
}

}  // namespace
}  // namespace stereoprobe::testing
