#include "engine/sgm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/disparity.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_sgm.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

using engine::Aggregation;
using engine::CostKind;
using engine::EngineError;
using engine::EngineStatus;
using engine::MatchParams;

constexpr engine::Extras kAllExtras{true, true, true, true, true, true, true};

std::string describe(const MatchParams& p) {
  const engine::Penalties pen = engine::penaltiesOf(p);
  return std::string(p.cost == CostKind::Census ? "census " : "SAD ") +
         (p.aggregation == Aggregation::Sgm8 ? "8 paths" : "4 paths") + ", radius " +
         std::to_string(p.radius) + ", P1 " + std::to_string(pen.p1) + ", P2 " +
         std::to_string(pen.p2) + ", range " + std::to_string(p.minDisparity) + ".." +
         std::to_string(p.maxDisparity) + (engine::detail::sgmFitsIn16Bits(p) ? ", 16 bits" : ", 32 bits") +
         (engine::detail::sgmRowsFitIn8Bits(p) ? ", 8-bit rows" : "");
}

// The aggregated map on every compiled target, on one thread and on both passes' threads,
// against the literal rule.
void expectLiteralSgmMap(const TStereoPair& pair, const MatchParams& params,
                         const engine::Extras& extras = kAllExtras) {
  SCOPED_TRACE(describe(params));
  const engine::DisparityResult expected = literalMapOf(pair, params, extras);
  forEachTarget([&] {
    for (int32_t threads : {1, 2}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      expectSameResult(expected, computed(pair, params, extras, threads));
    }
  });
}

MatchParams sgm(CostKind cost, Aggregation paths, int32_t radius, int32_t dmin, int32_t dmax,
                std::optional<int32_t> p1, std::optional<int32_t> p2) {
  return {.radius = radius, .minDisparity = dmin, .maxDisparity = dmax, .uniquenessPercent = 5,
          .leftRightTolerance = 1, .subpixel = true, .cost = cost, .censusRadius = 2,
          .aggregation = paths, .p1 = p1, .p2 = p2};
}

TEST(SemiGlobalMap, FollowsTheRuleForEachCostPathsAndPenalties) {
  struct Case {
    CostKind cost;
    Aggregation paths;
    int32_t radius;
    std::optional<int32_t> p1;
    std::optional<int32_t> p2;
  } const kCases[] = {
      {CostKind::Census, Aggregation::Sgm8, 0, 0, 0},
      {CostKind::Census, Aggregation::Sgm8, 0, {}, {}},
      {CostKind::Census, Aggregation::Sgm4, 0, 3, 40},
      {CostKind::Census, Aggregation::Sgm8, 1, 7, 7},
      {CostKind::Census, Aggregation::Sgm4, 2, 1, 5000},
      {CostKind::Census, Aggregation::Sgm4, 2, 9, 20000},  // past 16 bits: 4 (600 + 20000)
      {CostKind::Census, Aggregation::Sgm8, 0, 5, 9000},   // past 16 bits: 8 (24 + 9000)
      {CostKind::Census, Aggregation::Sgm8, 0, 5, 8166},   // 16 bits just below their bound
      {CostKind::Census, Aggregation::Sgm8, 0, 5, 8167},   // at it: 8 (24 + 8167) = 65528
      {CostKind::Census, Aggregation::Sgm8, 0, 5, 8168},   // just past it: 65536, 32 bits
      {CostKind::Census, Aggregation::Sgm4, 0, 5, 16359},  // at it with 4 paths: 4 (24 + 16359) = 65532
      {CostKind::Census, Aggregation::Sgm8, 0, 0, 115},    // 8-bit rows at their bound: 24 + 2 x 115 = 254
      {CostKind::Census, Aggregation::Sgm4, 0, 0, 116},    // just past it: 256, 16-bit rows
      {CostKind::Sad, Aggregation::Sgm8, 0, 0, 0},
      {CostKind::Sad, Aggregation::Sgm4, 1, {}, {}},
      {CostKind::Sad, Aggregation::Sgm8, 2, 100, 2000},
  };
  const PairPtr pair = randomDotPair(23, 14, -3, -6);
  for (const Case& c : kCases) {
    expectLiteralSgmMap(*pair, sgm(c.cost, c.paths, c.radius, -1, 9, c.p1, c.p2));
  }
}

TEST(SemiGlobalMap, FollowsTheRuleOverEveryKindOfRange) {
  struct Case {
    const char* what;
    int32_t shift;
    int32_t dmin;
    int32_t dmax;
  } const kCases[] = {
      {"negative only", 4, -9, -2},       {"around zero", 1, -4, 4},
      {"one value", -3, 3, 3},            {"two values", -1, 0, 1},
      {"three values", -1, 0, 2},         {"four values", 1, -1, 2},
      {"reaching past the frame", -2, 15, 40}, {"far beyond the frame", -2, 2000, 2010},
      {"many values", -1, -40, 70},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const PairPtr pair = randomDotPair(20, 9, c.shift, c.shift - 2);

    expectLiteralSgmMap(*pair, sgm(CostKind::Census, Aggregation::Sgm8, 0, c.dmin, c.dmax, 2, 9));
    expectLiteralSgmMap(*pair, sgm(CostKind::Sad, Aggregation::Sgm4, 1, c.dmin, c.dmax, {}, {}));
  }
}

TEST(SemiGlobalMap, FollowsTheRuleForEachOptionAloneAndOnBorders) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    std::optional<int32_t> uniqueness;
    std::optional<int32_t> tolerance;
    bool subpixel;
  } const kCases[] = {
      {"no option", 19, 12, {}, {}, false},       {"uniqueness 0", 19, 12, 0, {}, false},
      {"uniqueness 30", 19, 12, 30, {}, false},   {"left-right 0", 19, 12, {}, 0, false},
      {"left-right 2", 19, 12, {}, 2, false},     {"subpixel", 19, 12, {}, {}, true},
      {"one pixel", 1, 1, 10, 1, true},           {"one row", 17, 1, 10, 1, true},
      {"one column", 1, 11, 10, 1, true},         {"two by two", 2, 2, 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const PairPtr pair = randomDotPair(c.width, c.height, -2, -5);
    cutOff(*pair, Side::Right, c.width * c.height * 2 / 3);
    MatchParams params = sgm(CostKind::Census, Aggregation::Sgm8, 1, -2, 7, 4, 30);
    params.uniquenessPercent = c.uniqueness;
    params.leftRightTolerance = c.tolerance;
    params.subpixel = c.subpixel;

    expectLiteralSgmMap(*pair, params);
    expectLiteralSgmMap(*pair, params, engine::Extras{});
  }
}

TEST(SemiGlobalMap, GivesTheSameMapOnAnyNumberOfThreads) {
  const PairPtr pair = randomDotPair(90, 61, -2, -5);
  const MatchParams params = sgm(CostKind::Census, Aggregation::Sgm8, 0, 0, 12, {}, {});
  const engine::DisparityResult single = computed(*pair, params, kAllExtras, 1);

  for (int32_t threads : {0, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    expectSameResult(single, computed(*pair, params, kAllExtras, threads));
  }
}

TEST(SemiGlobalMap, FillsATexturelessPatchThatTheBoxGetsWrong) {
  // The square (x 32..63, y 16..47 from 0) moves by 6; a plain patch inside it moves with it.
  const PairPtr pair = randomDotPair(96, 64, -2, -6);
  for (int32_t x = 38; x < 58; ++x) {
    for (int32_t y = 22; y < 42; ++y) {
      pair->LeftPixels[x][y] = {90, 90, 90};
      pair->RightPixels[x - 6][y] = {90, 90, 90};
    }
  }
  const MatchParams box{.radius = 1, .maxDisparity = 10, .cost = CostKind::Census};
  MatchParams aggregated = box;
  aggregated.aggregation = Aggregation::Sgm8;
  const auto wrongInPatch = [&](const engine::DisparityResult& map) {
    int32_t wrong = 0;
    for (int32_t x = 40; x < 56; ++x) {
      for (int32_t y = 24; y < 40; ++y) wrong += map.disparity[size_t(y) * 96 + x] != 6.0f;
    }
    return wrong;
  };

  // The box: every d whose right window stays in the patch costs 0, and the smallest wins,
  // over most of the 16 x 16 pixels checked.
  EXPECT_GT(wrongInPatch(computed(*pair, box, {}, 0)), 150);
  EXPECT_EQ(0, wrongInPatch(computed(*pair, aggregated, {}, 0)));
}

TEST(SemiGlobalMap, AStopRequestFromTheProgressCallbackCancels) {
  const PairPtr pair = randomDotPair(64, 200, -1, -3);
  std::atomic<bool> stop = false;
  int32_t calls = 0;
  const engine::ProgressCallback progress = [&](double) {
    ++calls;
    stop = true;
  };
  const MatchParams params = sgm(CostKind::Census, Aggregation::Sgm8, 0, 0, 15, {}, {});

  const engine::Outcome outcome =
      engine::computeDisparity(snapshotOf(*pair), params, {}, progress, &stop, 2);

  ASSERT_TRUE(std::holds_alternative<EngineError>(outcome));
  EXPECT_EQ(EngineStatus::Cancelled, std::get<EngineError>(outcome).status);
  EXPECT_LE(calls, 2);  // each pass finishes at most the row it is on
}

// A stop requested halfway, in the middle of both passes: each pass finishes at most the row it
// is on, so at most one report per pass follows the request. Work is counted in rows, not
// time: a row of 64 pixels is microseconds here and a few milliseconds at 2048 x 1024
// disparities, so a stop is read every few milliseconds of work.
TEST(SemiGlobalMap, AStopRequestHalfwayEndsWithinARowOfEachPass) {
  const PairPtr pair = randomDotPair(64, 200, -1, -3);
  struct Case {
    const char* name;
    MatchParams params;
  } const kCases[] = {
      {"SAD, 4 paths", sgm(CostKind::Sad, Aggregation::Sgm4, 1, 0, 15, {}, {})},
      {"census, 8 paths", sgm(CostKind::Census, Aggregation::Sgm8, 0, 0, 15, {}, {})},
      {"census radius 1, 8 paths", sgm(CostKind::Census, Aggregation::Sgm8, 1, 0, 15, {}, {})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop = false;
    int32_t after = 0;  // reports that came after the request
    const engine::ProgressCallback progress = [&](double fraction) {
      if (stop) ++after;
      if (fraction >= 0.5) stop = true;
    };

    const engine::Outcome outcome =
        engine::computeDisparity(snapshotOf(*pair), c.params, {}, progress, &stop, 2);

    ASSERT_TRUE(std::holds_alternative<EngineError>(outcome));
    EXPECT_EQ(EngineStatus::Cancelled, std::get<EngineError>(outcome).status);
    EXPECT_LE(after, 2);
  }
}

TEST(SemiGlobalMap, ReportsRisingProgressEndingAtOne) {
  const PairPtr pair = randomDotPair(30, 50, -1, -3);
  for (int32_t threads : {1, 2}) {
    std::vector<double> fractions;

    const engine::Outcome outcome = engine::computeDisparity(
        snapshotOf(*pair), sgm(CostKind::Sad, Aggregation::Sgm4, 1, 0, 5, {}, {}), {},
        [&](double f) { fractions.push_back(f); }, nullptr, threads);

    ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(outcome));
    ASSERT_FALSE(fractions.empty());
    if (threads == 1) {
      EXPECT_EQ(100u, fractions.size());  // a report per row and pass
    }
    EXPECT_EQ(1.0, fractions.back());
    EXPECT_TRUE(std::adjacent_find(fractions.begin(), fractions.end(),
                                   [](double a, double b) { return b <= a; }) == fractions.end());
  }
}

// No volume of sums: what a map holds grows with a few rows per segment, not with the rows.
TEST(SemiGlobalMap, HoldsNoVolumeOfSums) {
  const MatchParams defaults{.radius = 0, .maxDisparity = 159, .cost = CostKind::Census,
                             .aggregation = Aggregation::Sgm8};
  const MatchParams largest{.radius = 10, .minDisparity = 0, .maxDisparity = 1023,
                            .aggregation = Aggregation::Sgm8};

  const int64_t usual = engine::detail::sgmMemoryNeed(defaults, 1282, 1110);
  const int64_t most = engine::detail::sgmMemoryNeed(largest, 2048, 1536);

  // The 16-bit volume alone would be 1282 x 1110 x 160 x 2 bytes = 434 MiB.
  EXPECT_LT(usual, int64_t{128} << 20);
  // ... and 2048 x 1536 x 1024 x 4 bytes = 12 GiB here.
  EXPECT_LT(most, int64_t{2} << 30);
}

}  // namespace
}  // namespace stereoprobe::testing
