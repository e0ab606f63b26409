/*
 * Runs the whole disparity engine and holds its maps to a literal version of the matching rule.
 * Most tests build a small pair, choose parameters and extras, and pass them to expectLiteralRule,
 * which works out the expected map once and repeats the engine's run for each target and thread
 * count. The cases are picked to reach the edges of the arithmetic, the disparity range, the frame
 * border and the tie rule. The later tests call computeDisparity on a snapshot directly and check
 * its outcome, which holds either a result or an error with a status: cancelling, progress
 * reports, refused parameters, independence from the pair and empty input.
 */
#include "engine/disparity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/snapshot.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_rule.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

using engine::EngineError;
using engine::EngineStatus;
using engine::Extras;
using engine::MatchParams;

// Set by position, one flag for each extra, so that the comparison covers all the optional maps; a
// field added to Extras needs another true here.
constexpr Extras kAllExtras{true, true, true, true, true, true, true};

// The engine on every compiled target, with one thread and with more threads than usual,
// against the literal rule.
void expectLiteralRule(const TStereoPair& pair, const MatchParams& params,
                       const Extras& extras = kAllExtras) {
  // Worked out once, outside the loops: neither the target nor the number of threads may change
  // the map.
  const engine::DisparityResult expected = literalMap(pair, params, extras);
  forEachTarget([&] {
    for (int32_t threads : {1, 3}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      expectSameResult(expected, computed(pair, params, extras, threads));
    }
  });
}

// Turns on uniqueness, the left-right check and the subpixel rule together. The tests of the
// 16-bit sweep build their own parameters, since they need the left-right check off.
MatchParams withEveryOption(int32_t radius, int32_t dmin, int32_t dmax) {
  return {.radius = radius, .minDisparity = dmin, .maxDisparity = dmax,
          .uniquenessPercent = 10, .leftRightTolerance = 1, .subpixel = true};
}

TEST(ComputeDisparity, FollowsTheRuleAtEveryRadius) {
  const PairPtr pair = randomDotPair(23, 14, -2, -5);

  for (int32_t radius = 0; radius <= 10; ++radius) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    expectLiteralRule(*pair, withEveryOption(radius, -1, 7));
  }
}

// Without the right winners the sweep runs in 16 bits up to radius 4: every radius of it, with
// and without the subpixel rule (and the costs beside d* it reads), with and without the rival
// the regions read, on ranges that reach past the frame; and ranges of 1 to 4 disparities,
// where a rival exists only for some winners or none.
TEST(ComputeDisparity, FollowsThePlainRuleAtEveryRadiusOfTheNarrowSweep) {
  const PairPtr pair = randomDotPair(23, 14, -2, -5);
  cutOff(*pair, Side::Right, 23 * 9 + 4);
  const Extras narrowExtras{.winnerCosts = true, .neighbourCosts = true};
  const Extras withRival{.winnerCosts = true, .winners = true, .rivalCosts = true, .neighbourCosts = true,
                         .curvatures = true};

  // Radius 5 is one past the 16-bit sweep, so both sides of the switch are covered. A window of 81
  // pixels costs at most 81 x 768 = 62,208, which fits in 16 unsigned bits; one of 121 could reach
  // 92,928, which does not.
  for (int32_t radius = 0; radius <= 5; ++radius) {
    for (const bool subpixel : {false, true}) {
      SCOPED_TRACE("radius " + std::to_string(radius) + (subpixel ? ", subpixel" : ""));
      const MatchParams params{.radius = radius, .minDisparity = -3, .maxDisparity = 30,
                               .subpixel = subpixel};
      expectLiteralRule(*pair, params, narrowExtras);
      expectLiteralRule(*pair, params, withRival);
      expectLiteralRule(*pair, params, Extras{});
    }
  }
  // A rival needs a disparity outside d* +- 1. 0..0 and 0..1 have none, 0..2 has one only when the
  // winner is 0 or 2, and 0..3 has one for any winner.
  for (int32_t dmax = 0; dmax <= 3; ++dmax) {
    SCOPED_TRACE("range 0.." + std::to_string(dmax));
    expectLiteralRule(*pair, {.radius = 2, .minDisparity = 0, .maxDisparity = dmax}, withRival);
  }
}

// 25 x 23, 255 against -1 in every channel of every pixel: 768 a pixel, the most the rule
// gives, at every pixel inside the frame too; one dip, so that not every cost ties.
PairPtr largestCostPair() {
  PairPtr pair = pairOfSize(25, 23);
  for (int32_t x = 0; x < 25; ++x) {
    for (int32_t y = 0; y < 23; ++y) {
      pair->LeftPixels[x][y] = {255, 255, 255};
      pair->RightPixels[x][y] = {-1, -1, -1};
    }
  }
  // The dip is the middle pixel, X 13, Y 12. Against 255 in all channels only its middle channel
  // differs, so it costs 255 instead of 768.
  pair->RightPixels[12][11] = {255, 0, 255};
  return pair;
}

// The largest cost the 16-bit sweep meets: 81 x 768 = 62,208 at radius 4, 255 against -1 in
// every channel of every window pixel.
TEST(ComputeDisparity, KeepsTheLargestCostsOfTheNarrowSweepExact) {
  const PairPtr pair = largestCostPair();
  // The left-right check stays off here, because asking for the right winners would take the run
  // out of the 16-bit sweep.
  const MatchParams params{.radius = 4, .minDisparity = -6, .maxDisparity = 6, .subpixel = true};

  expectLiteralRule(*pair, params, Extras{.winnerCosts = true});
  const engine::DisparityResult result = computed(*pair, params, Extras{.winnerCosts = true}, 1);
  // Entry 0 is the pixel X 1, Y 1. Its window reaches only to Y 5, below the dip at Y 12, so each
  // disparity costs the full 62,208. That is above 32,767 and would turn negative in a signed
  // 16-bit sum.
  EXPECT_EQ(62208, result.winnerCost[0]);
}

TEST(ComputeDisparity, FollowsTheRuleOverEveryKindOfRange) {
  struct Case {
    const char* what;
    int32_t shift;  // background: right = left moved this far right (d = -shift)
    int32_t dmin;
    int32_t dmax;
    int32_t radius;
  } const kCases[] = {
      {"negative only", 4, -9, -2, 2},
      {"around zero", 1, -4, 4, 1},
      {"zero alone", 0, 0, 0, 3},
      {"one value, positive", -3, 3, 3, 1},
      {"reaching past the frame", -2, 15, 40, 2},
      {"far beyond the frame", -2, 2000, 2010, 1},
      {"the most negative", 0, -2047, -2040, 1},
      {"the most positive", 0, 2040, 2047, 0},
      {"1024 values", -1, -1000, 23, 1},
      {"two values", -1, 0, 1, 2},
      {"three values", -1, 0, 2, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The square in the middle is shifted by 2 less than the background, so its disparity is 2
    // larger: a shift of 4 gives d = -4 behind and d = -2 in the square.
    const PairPtr pair = randomDotPair(20, 9, c.shift, c.shift - 2);

    expectLiteralRule(*pair, withEveryOption(c.radius, c.dmin, c.dmax));
  }
}

// An empty optional switches a check off, while 0 leaves it on at its limit, so both are listed as
// separate cases.
TEST(ComputeDisparity, FollowsTheRuleForEachOptionAloneAndTogether) {
  struct Case {
    const char* what;
    std::optional<int32_t> uniqueness;
    std::optional<int32_t> tolerance;
    bool subpixel;
  } const kCases[] = {
      {"no option", {}, {}, false},
      {"uniqueness 0", 0, {}, false},
      {"uniqueness 15", 15, {}, false},
      {"uniqueness 100", 100, {}, false},
      {"left-right 0", {}, 0, false},
      {"left-right 2", {}, 2, false},
      {"subpixel", {}, {}, true},
      {"uniqueness and subpixel", 5, {}, true},
      {"left-right and subpixel", {}, 0, true},
      {"all three", 20, 0, true},
  };
  const PairPtr pair = randomDotPair(31, 17, -3, -6);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const MatchParams params{.radius = 2, .minDisparity = -2, .maxDisparity = 9,
                             .uniquenessPercent = c.uniqueness,
                             .leftRightTolerance = c.tolerance, .subpixel = c.subpixel};

    expectLiteralRule(*pair, params);
    // Runs again with no extras, so the disparities are also checked when nothing else is asked
    // for.
    expectLiteralRule(*pair, params, Extras{});
  }
}

// In each case the window of 2 * radius + 1 is larger than the frame in at least one direction, so
// no pixel has its whole window inside. At 5 x 4 with radius 6 the window is 13 wide.
TEST(ComputeDisparity, FollowsTheRuleWhereMostWindowsHangOverTheBorder) {
  struct Case {
    int32_t width;
    int32_t height;
    int32_t radius;
  } const kCases[] = {{5, 4, 6}, {1, 1, 3}, {3, 17, 4}, {17, 1, 2}, {2, 2, 10}, {9, 7, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PairPtr pair = randomDotPair(c.width, c.height, -1, -1);

    expectLiteralRule(*pair, withEveryOption(c.radius, -3, 4));
  }
}

TEST(ComputeDisparity, UsesTheMinusOneSamplesOfCutOffFiles) {
  const PairPtr pair = randomDotPair(19, 11, -2, -4);
  // The two files end at different points. Between the cuts real left samples meet -1 on the
  // right; past the later cut -1 meets -1, which differs by 0 and so makes ties.
  cutOff(*pair, Side::Right, 19 * 7 + 5);
  cutOff(*pair, Side::Left, 19 * 9 + 12);

  expectLiteralRule(*pair, withEveryOption(3, -2, 6));
}

TEST(ComputeDisparity, KeepsTheLargestCostsExact) {
  // 255 against -1 in every channel: 768 for every inside pixel too, so every window sums to
  // 441 x 768 = 338,688 at radius 10, the most a cost can be, and a column to 21 x 768.
  const PairPtr pair = largestCostPair();

  expectLiteralRule(*pair, withEveryOption(10, -6, 6));
  const engine::DisparityResult result = computed(*pair, withEveryOption(10, -6, 6), kAllExtras, 1);
  // The window of X 1, Y 1 reaches up to Y 11 at radius 10, one row short of the dip at Y 12, so
  // no disparity can lower this cost.
  EXPECT_EQ(338688, result.winnerCost[0]);
}

TEST(ComputeDisparity, BreaksTiesTowardTheSmallestDisparity) {
  const PairPtr black = pairOfSize(16, 10);  // every sample 0: every inside window costs 0
  const PairPtr grey = pairOfSize(16, 10);
  for (int32_t x = 0; x < 16; ++x) {
    for (int32_t y = 0; y < 10; ++y) {
      grey->LeftPixels[x][y] = {90, 90, 90};
      grey->RightPixels[x][y] = {90, 90, 90};
    }
  }

  // On an evenly coloured pair the windows that stay inside both frames cost 0 at any disparity,
  // so the order in which disparities are compared decides the winner. A vector or threaded path
  // that kept the last of equal costs would differ here.
  for (const TStereoPair* pair : {black.get(), grey.get()}) {
    expectLiteralRule(*pair, withEveryOption(2, -3, 3));
    expectLiteralRule(*pair, {.radius = 0, .minDisparity = -5, .maxDisparity = 5});
  }
}

TEST(ComputeDisparity, GivesTheSameMapOnAnyNumberOfThreads) {
  const PairPtr pair = randomDotPair(70, 41, -2, -5);
  const MatchParams params = withEveryOption(3, -1, 12);
  const engine::DisparityResult single = computed(*pair, params, kAllExtras, 1);

  // With 41 rows, 41 threads means one row for each, and 64 is more threads than there are rows.
  for (int32_t threads : {0, 2, 4, 41, 64}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    expectSameResult(single, computed(*pair, params, kAllExtras, threads));
  }
}

TEST(ComputeDisparity, FindsTheRandomDotShifts) {
  const PairPtr pair = randomDotPair(64, 48, -1, -3);

  const engine::DisparityResult result = computed(*pair, {.radius = 3, .maxDisparity = 8}, {}, 0);

  EXPECT_EQ(1.0f, result.disparity[size_t(5) * 64 + 5]);      // background, lower left
  EXPECT_EQ(3.0f, result.disparity[size_t(24) * 64 + 32]);    // the square in the middle
}

TEST(ComputeDisparity, AStopRequestFromTheProgressCallbackCancels) {
  const PairPtr pair = randomDotPair(64, 200, -1, -3);
  std::atomic<bool> stop = false;
  // A plain int is enough, because the engine does not run two progress reports at once.
  int32_t calls = 0;
  // The first report raises the stop flag, long before the 200 rows are done, so the run has to
  // notice it between rows and end early.
  const engine::ProgressCallback progress = [&](double) {
    ++calls;
    stop = true;
  };

  const engine::Outcome outcome =
      engine::computeDisparity(snapshotOf(*pair), {}, {}, progress, &stop, 2);

  // The type has to be asserted first: std::get throws if the outcome holds the other alternative.
  ASSERT_TRUE(std::holds_alternative<EngineError>(outcome));
  EXPECT_EQ(EngineStatus::Cancelled, std::get<EngineError>(outcome).status);
  EXPECT_LE(calls, 4);  // each thread finishes at most the row it is on
}

TEST(ComputeDisparity, AStopRequestBeforeTheStartCancels) {
  const PairPtr pair = randomDotPair(30, 20, -1, -3);
  const std::atomic<bool> stop = true;

  // The flag is already set and there is no progress callback, so cancelling cannot depend on a
  // report having been made.
  const engine::Outcome outcome =
      engine::computeDisparity(snapshotOf(*pair), {}, {}, {}, &stop, 1);

  ASSERT_TRUE(std::holds_alternative<EngineError>(outcome));
  EXPECT_EQ(EngineStatus::Cancelled, std::get<EngineError>(outcome).status);
}

TEST(ComputeDisparity, ReportsProgressUpToTheWhole) {
  const PairPtr pair = randomDotPair(30, 20, -1, -3);
  std::vector<double> fractions;

  const engine::Outcome outcome = engine::computeDisparity(
      snapshotOf(*pair), {}, {}, [&](double f) { fractions.push_back(f); }, nullptr, 1);

  ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(outcome));
  ASSERT_EQ(20u, fractions.size());  // one report a row on one thread
  EXPECT_EQ(1.0, fractions.back());
  // This check would accept equal neighbours, but with 20 reports for 20 rows the count is fixed
  // as well.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST(ComputeDisparity, ReportsRisingProgressEndingAtOneOnManyThreads) {
  const PairPtr pair = randomDotPair(30, 50, -1, -3);
  std::vector<double> fractions;  // the reports are serialised: no lock needed

  const engine::Outcome outcome = engine::computeDisparity(
      snapshotOf(*pair), {}, {}, [&](double f) { fractions.push_back(f); }, nullptr, 3);

  ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(outcome));
  // The number of reports is not fixed here. An empty list must stop the test, since back() on an
  // empty vector is undefined.
  ASSERT_FALSE(fractions.empty());
  EXPECT_EQ(1.0, fractions.back());
  // Looks for a neighbouring pair that does not rise. Fractions 0.2, 0.2 would fail here, although
  // they would pass is_sorted.
  EXPECT_TRUE(std::adjacent_find(fractions.begin(), fractions.end(),
                                 [](double a, double b) { return b <= a; }) == fractions.end());
}

TEST(ComputeDisparity, RefusesInvalidParametersWithTheReason) {
  const PairPtr pair = randomDotPair(10, 10, -1, -3);
  const MatchParams params{.radius = 11};

  const engine::Outcome outcome = engine::computeDisparity(snapshotOf(*pair), params, {}, {}, nullptr);

  ASSERT_TRUE(std::holds_alternative<EngineError>(outcome));
  EXPECT_EQ(EngineStatus::InvalidParams, std::get<EngineError>(outcome).status);
  // The exact wording is compared, so changing the message means changing this test; 11 is the
  // first radius past the limit.
  EXPECT_EQ("radius 11 is outside 0..10", std::get<EngineError>(outcome).reason);
}

TEST(ComputeDisparity, WorksOnItsSnapshotNotOnThePair) {
  const PairPtr pair = randomDotPair(40, 30, -1, -3);
  const MatchParams params = withEveryOption(2, 0, 6);
  const engine::DisparityResult before = computed(*pair, params, kAllExtras, 2);
  // The snapshot must be taken before the pair is changed below. New left pixels and a smaller
  // width would both show in the second map if the engine still read the pair.
  const engine::StereoSnapshot snapshot = snapshotOf(*pair);

  fill(pair->LeftPixels, samples::randomDotImage(40, 30, 99));
  pair->FrameWidth = 12;
  const engine::Outcome after = engine::computeDisparity(snapshot, params, kAllExtras, {}, nullptr, 2);

  ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(after));
  expectSameResult(before, std::get<engine::DisparityResult>(after));
}

// An empty snapshot counts as a success with an empty map, not as an error, even when all the
// extras are asked for.
TEST(ComputeDisparity, AnEmptySnapshotGivesAnEmptyMap) {
  const engine::Outcome outcome =
      engine::computeDisparity(engine::StereoSnapshot{}, {}, kAllExtras, {}, nullptr);

  ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(outcome));
  EXPECT_TRUE(std::get<engine::DisparityResult>(outcome).disparity.empty());
}

TEST(ComputeDisparity, EveryCompiledTargetCanBeChosen) {
  std::vector<int32_t> lanes;

  forEachTarget([&] { lanes.push_back(engine::detail::vectorLanes()); });

  // Asserted first, because min_element on an empty list returns end(), which must not be
  // dereferenced.
  ASSERT_GE(lanes.size(), 1u);
  EXPECT_EQ(1, *std::min_element(lanes.begin(), lanes.end()));  // the scalar target is there
  std::string shown;
  for (int32_t n : lanes) shown += std::to_string(n) + " ";
  // Adds the lane counts to the test's recorded properties, so a report shows which targets ran on
  // this machine.
  RecordProperty("int16 lanes of each target", shown);
}

}  // namespace
}  // namespace stereoprobe::testing
