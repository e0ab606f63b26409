#include "engine/scores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace stereoprobe::engine {
namespace {

constexpr float kHole = std::numeric_limits<float>::infinity();
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

TEST(FillHoles, EachRunTakesTheFartherOfItsNeighboursAndEndsTakeTheNearestOne) {
  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    std::vector<float> map;
    std::vector<float> expected;
  } const kCases[] = {
      {"runs between and at both ends", 6, 1, {kHole, 2, kHole, kHole, 5, kHole}, {2, 2, 2, 2, 5, 5}},
      {"the smaller side wins whichever side it is", 3, 1, {3, kHole, 1}, {3, 1, 1}},
      {"NaN is a hole too", 3, 1, {4, kUnknown, 6}, {4, 4, 6}},
      {"a row without estimates stays", 3, 1, {kHole, kHole, kHole}, {kHole, kHole, kHole}},
      {"rows never borrow from each other", 3, 2, {1, kHole, kHole, kHole, kHole, 4},
       {1, 1, 1, 4, 4, 4}},
      {"no holes, no change", 2, 2, {-1.5f, 0, 7.25f, 3}, {-1.5f, 0, 7.25f, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const std::vector<float> filled = fillHoles(c.map, c.width, c.height);

    EXPECT_EQ(c.expected, filled);
  }
}

// Two rows of four: the first row holds the errors 0.5, 1 and 3.5 and a hole at its right end;
// the second 4, 10, an estimate over unknown truth, and 0.25. Every error on a threshold sits
// exactly on it, so a threshold taken as >= instead of > shows; 4 px at gt 100 is over 3 px but
// not over 5 % of it, so a D1 rule missing its relative half shows.
GroundTruth twoRowTruth() { return {4, 2, {10, 10, 10, 10, 100, 100, kUnknown, 40}}; }
const std::vector<float> kTwoRowMap = {10.5f, 11, 13.5f, kHole, 104, 110, 7, 40.25f};

TEST(ScoreMap, EachHolesModeScoresTheHandComputedCounts) {
  struct Case {
    HolesMode holes;
    Scores expected;
  } const kCases[] = {
      // Seven known pixels, six with an estimate; the hole is bad everywhere and a D1 outlier.
      {HolesMode::Bad,
       {500.0 / 7, 400.0 / 7, 400.0 / 7, 200.0 / 7, 19.25 / 6, std::sqrt(129.5625 / 6), 600.0 / 7,
        300.0 / 7, 7}},
      // The six pixels with an estimate alone; density still speaks of all seven.
      {HolesMode::Exclude,
       {400.0 / 6, 300.0 / 6, 300.0 / 6, 100.0 / 6, 19.25 / 6, std::sqrt(129.5625 / 6), 600.0 / 7,
        200.0 / 6, 7}},
      // The hole takes 13.5 from its left (the row's end): one more error of 3.5 pixels.
      {HolesMode::Fill,
       {500.0 / 7, 400.0 / 7, 400.0 / 7, 100.0 / 7, 22.75 / 7, std::sqrt(141.8125 / 7), 100.0,
        300.0 / 7, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.holes));

    const Scores s = scoreMap(kTwoRowMap, twoRowTruth(), c.holes);

    EXPECT_EQ(c.expected.bad05, s.bad05);
    EXPECT_EQ(c.expected.bad1, s.bad1);
    EXPECT_EQ(c.expected.bad2, s.bad2);
    EXPECT_EQ(c.expected.bad4, s.bad4);
    EXPECT_EQ(c.expected.avgerr, s.avgerr);
    EXPECT_EQ(c.expected.rms, s.rms);
    EXPECT_EQ(c.expected.density, s.density);
    EXPECT_EQ(c.expected.d1, s.d1);
    EXPECT_EQ(c.expected.knownPixels, s.knownPixels);
  }
}

TEST(ScoreMap, ScoresOverNoPixelsAreNotANumber) {
  const GroundTruth allUnknown{2, 1, {kUnknown, kUnknown}};
  const GroundTruth known{2, 1, {1, 2}};
  const std::vector<float> noEstimates = {kHole, kHole};

  const Scores nothingKnown = scoreMap(std::vector<float>{1, 2}, allUnknown, HolesMode::Bad);
  const Scores nothingEstimated = scoreMap(noEstimates, known, HolesMode::Bad);
  const Scores nothingLeft = scoreMap(noEstimates, known, HolesMode::Exclude);

  EXPECT_EQ(0, nothingKnown.knownPixels);
  EXPECT_TRUE(std::isnan(nothingKnown.bad1));
  EXPECT_TRUE(std::isnan(nothingKnown.density));
  EXPECT_EQ(100.0, nothingEstimated.bad05);
  EXPECT_EQ(100.0, nothingEstimated.d1);
  EXPECT_EQ(0.0, nothingEstimated.density);
  EXPECT_TRUE(std::isnan(nothingEstimated.avgerr));
  EXPECT_TRUE(std::isnan(nothingEstimated.rms));
  EXPECT_TRUE(std::isnan(nothingLeft.bad4));
  EXPECT_EQ(2, nothingLeft.knownPixels);
}

TEST(ScoreMap, RefusesAMapOfAnotherSize) {
  const std::vector<float> shortMap = {1, 2, 3};

  EXPECT_THROW(scoreMap(shortMap, twoRowTruth(), HolesMode::Bad), std::invalid_argument);
  EXPECT_THROW(fillHoles(shortMap, 2, 2), std::invalid_argument);
}

TEST(NonOccludedTruth, KeepsOnlyPixelsMarkedNonOccludedSoScoresLookAtThoseAlone) {
  // 4 x 1: the map is right at pixels 0 and 3, 5 off at pixel 1, missing at pixel 2.
  const GroundTruth truth{4, 1, {10, 20, 30, kUnknown}};
  const OcclusionMask mask{4, 1, {255, 128, 255, 255}};
  const std::vector<float> map = {10, 25, kHole, 40};

  const GroundTruth kept = nonOccludedTruth(truth, mask);
  const Scores all = scoreMap(map, truth, HolesMode::Bad);
  const Scores nonOccluded = scoreMap(map, kept, HolesMode::Bad);

  EXPECT_EQ(10, kept.disparity[0]);
  EXPECT_TRUE(std::isnan(kept.disparity[1]));  // occluded
  EXPECT_EQ(30, kept.disparity[2]);
  EXPECT_TRUE(std::isnan(kept.disparity[3]));  // unknown stays unknown
  EXPECT_EQ(3, all.knownPixels);
  EXPECT_EQ(200.0 / 3.0, all.bad2);  // pixel 1 off, pixel 2 a hole
  EXPECT_EQ(2, nonOccluded.knownPixels);
  EXPECT_EQ(50, nonOccluded.bad2);  // the hole alone
  EXPECT_EQ(0, nonOccluded.avgerr);
  EXPECT_THROW(nonOccludedTruth(truth, OcclusionMask{2, 2, {255, 255, 255, 255}}), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::engine
