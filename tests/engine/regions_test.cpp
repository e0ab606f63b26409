#include "engine/regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/decision.h"
#include "tests/engine/literal_regions.h"
#include "tools/samples/scene.h"

namespace stereoprobe::engine {
namespace {

constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
constexpr float kHole = std::numeric_limits<float>::infinity();

// A frame of one grey level: texture-less everywhere, so that only the truth's rules speak.
FrameSums flatFrame(int32_t width, int32_t height) {
  return {width, height, std::vector<int16_t>(size_t(width) * height, 300)};
}

// The pixels (in the maps' layout) whose flags hold the bit, as 0 and 1.
std::vector<int> withFlag(const RegionMap& map, uint8_t bit) {
  std::vector<int> marked;
  for (const uint8_t flags : map.flags) marked.push_back((flags & bit) != 0);
  return marked;
}

TEST(OccludedFromTheTruth, IsWhatANearerSurfaceHidesOrTheRightFrameLacks) {
  struct Case {
    const char* name;
    std::vector<float> row;
    std::vector<int> expected;
  } const kCases[] = {
      // Background at 2, a box at X 11..15 at 6: the box matches columns 5..9, hiding the
      // background of X 7..10 there; X 1 and 2 match columns left of the frame.
      {"a nearer box hides a stripe",
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 6, 2, 2, 2, 2, 2},
       {1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a step of one disparity hides nothing", {1, 1, 1, 2, 2, 2}, {1, 0, 0, 0, 0, 0}},
      {"a step of just over one does", {1, 1, 1, 2.01f, 2.01f, 2.01f}, {1, 0, 1, 0, 0, 0}},
      {"round half up: 1.5 matches column -1, 1.49 column 1", {1.5f, 1.49f, 1, 1}, {1, 0, 0, 0}},
      {"a negative disparity can match right of the frame", {0, 0, 0, -1}, {0, 0, 0, 1}},
      {"unknown pixels are never occluded and hide nothing", {kUnknown, 0, 9, kUnknown}, {0, 0, 1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t width = int32_t(c.row.size());
    const GroundTruth truth{width, 1, c.row};

    const RegionMap map = regionMapOf(truth, nullptr, flatFrame(width, 1), RegionRules{});

    EXPECT_EQ(c.expected, withFlag(map, region::kOccluded));
  }
}

TEST(OccludedFromAMask, IsEveryKnownPixelTheMaskDoesNotCallSeen) {
  const GroundTruth truth{4, 1, {5, 5, 5, kUnknown}};
  const OcclusionMask mask{4, 1, {kNonOccluded, 128, 0, 128}};

  const RegionMap map = regionMapOf(truth, &mask, flatFrame(4, 1), RegionRules{});

  // The truth alone would call X 1..3 occluded (they match left of the frame): the mask rules.
  EXPECT_EQ((std::vector<int>{0, 1, 1, 0}), withFlag(map, region::kOccluded));
}

TEST(Textureless, IsAWindowWhoseMeanSquaredStepIsBelowTheThreshold) {
  // Three rows; g is 300 left of X 5 and 300 + step from X 5 on, so h is the step at X 4 and
  // 5 and 0 elsewhere. With w = 1 a window holding one of those columns has a mean h^2 of
  // step^2 / 3 and one holding both 2 step^2 / 3, against (3t)^2 = 144 at t = 4.
  struct Case {
    const char* name;
    int32_t step;
    int32_t width;
    int32_t threshold;
    std::vector<int> expected;  // per column, on every row
  } const kCases[] = {
      {"14: 130.7 and 65.3 are below 144", 14, 1, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"15: 150 is not, 75 is", 15, 1, 4, {1, 1, 1, 0, 0, 1, 1, 1, 1}},
      {"21: 147 is not either", 21, 1, 4, {1, 1, 0, 0, 0, 0, 1, 1, 1}},
      {"a window of one pixel: 12^2 is not below 144", 12, 0, 4, {1, 1, 1, 0, 0, 1, 1, 1, 1}},
      {"11^2 is", 11, 0, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"threshold 0: nothing is below it", 0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameSums left = flatFrame(9, 3);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 4; x < 9; ++x) left.sum[size_t(y) * 9 + x] = static_cast<int16_t>(300 + c.step);
    }
    const GroundTruth truth{9, 3, std::vector<float>(27, kUnknown)};
    const RegionRules rules{.texturelessWidth = c.width, .texturelessThreshold = c.threshold};

    const RegionMap map = regionMapOf(truth, nullptr, left, rules);

    std::vector<int> expected;
    for (int32_t y = 0; y < 3; ++y) expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, withFlag(map, region::kTextureless));
  }
}

TEST(Textureless, AFrameOnePixelWideHasNoSteps) {
  const FrameSums left{1, 3, {0, 765, 0}};

  const RegionMap map = regionMapOf(GroundTruth{1, 3, {1, 1, 1}}, nullptr, left, RegionRules{});

  EXPECT_EQ((std::vector<int>{1, 1, 1}), withFlag(map, region::kTextureless));
}

TEST(Discontinuity, IsTheSeenKnownPixelsNearAStepOfTheTruth) {
  // The truth is 1 left of X 7 and 4 from X 7 on, on each of three rows; the mask sees every
  // pixel, so the region is the window's reach around X 6 and 7.
  struct Case {
    const char* name;
    double gap;
    int32_t width;
    float atSeven;  // the truth at X 7
    std::vector<int> expected;
  } const kCases[] = {
      {"the two edge pixels", 2, 0, 4, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"a window of 3 x 3", 2, 1, 4, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
      {"a window of 9 x 9", 2, 4, 4, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"a step of exactly the gap is an edge", 3, 0, 4, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"a smaller step is not", 3.5, 0, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an unknown neighbour makes no edge", 2, 0, kUnknown, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<float> row = {1, 1, 1, 1, 1, 1, c.atSeven, 4, 4, 4, 4, 4};
    GroundTruth truth{12, 3, {}};
    for (int32_t y = 0; y < 3; ++y) truth.disparity.insert(truth.disparity.end(), row.begin(), row.end());
    const OcclusionMask mask{12, 3, std::vector<uint8_t>(36, kNonOccluded)};
    const RegionRules rules{.discontinuityGap = c.gap, .discontinuityWidth = c.width};

    const RegionMap map = regionMapOf(truth, &mask, flatFrame(12, 3), rules);

    std::vector<int> expected;
    for (int32_t y = 0; y < 3; ++y) expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, withFlag(map, region::kDiscontinuity));
  }
}

TEST(Discontinuity, LooksAcrossRowsAndLeavesOccludedAndUnknownPixelsOut) {
  // Rows Y 1..2 at 1, Y 3..4 at 5 (bottom first); X 2 of Y 3 occluded, X 3 of Y 2 unknown.
  const GroundTruth truth{3, 4, {1, 1, 1, 1, 1, kUnknown, 5, 5, 5, 5, 5, 5}};
  OcclusionMask mask{3, 4, std::vector<uint8_t>(12, kNonOccluded)};
  mask.value[7] = 128;

  const RegionMap map = regionMapOf(truth, &mask, flatFrame(3, 4), RegionRules{.discontinuityWidth = 0});

  EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0}), withFlag(map, region::kDiscontinuity));
}

TEST(Causes, TakeTheFirstThatHoldsInTheirOrder) {
  using namespace region;
  struct Pixel {
    const char* name;
    uint8_t flags;
    float estimate;  // truth 10 everywhere
    int32_t best;
    int32_t rival;
    Cause expected;
  } const kPixels[] = {
      {"an error of exactly T is good", kKnown | kOccluded, 12, 100, 100, Cause::Good},
      {"unknown truth", 0, 30, 100, 100, Cause::Unscored},
      {"occluded before all", kKnown | kOccluded | kDiscontinuity | kTextureless, 13, 100, 100, Cause::Occluded},
      {"discontinuity before texture", kKnown | kDiscontinuity | kTextureless, 13, 100, 100, Cause::Discontinuity},
      {"texture before ambiguity", kKnown | kTextureless, 13, 100, 100, Cause::Textureless},
      {"a rival at 110 % is ambiguous", kKnown, 13, 100, 110, Cause::Ambiguous},
      {"one at 111 % is not", kKnown, 13, 100, 111, Cause::Other},
      {"no rival is not ambiguous", kKnown, 13, 100, detail::kNoRival, Cause::Other},
      {"a hole gets its cause as a wrong estimate does", kKnown, kHole, 0, 0, Cause::Ambiguous},
  };
  const int32_t width = int32_t(std::size(kPixels));
  RegionMap regions{width, 1, {}};
  std::vector<float> map;
  std::vector<int32_t> best, rival, zero(size_t(width), 0);
  for (const Pixel& p : kPixels) {
    regions.flags.push_back(p.flags);
    map.push_back(p.estimate);
    best.push_back(p.best);
    rival.push_back(p.rival);
  }
  const GroundTruth truth{width, 1, std::vector<float>(size_t(width), 10)};
  const DecisionCosts costs{best, rival, zero};

  const std::vector<Cause> causes = causesOf(map, truth, regions, costs, RegionRules{}, HolesMode::Bad);

  for (size_t k = 0; k < causes.size(); ++k) {
    SCOPED_TRACE(kPixels[k].name);
    EXPECT_EQ(kPixels[k].expected, causes[k]);
  }
}

TEST(Causes, FollowTheHolesModeOfTheScores) {
  // X 2 is a hole between the estimates 10 (good) and 20 (bad); truth 10.
  const std::vector<float> map = {10, kHole, 20};
  const GroundTruth truth{3, 1, {10, 10, 10}};
  const RegionMap regions{3, 1, {region::kKnown, region::kKnown, region::kKnown}};
  const std::vector<int32_t> costs = {5, 5, 5}, rivals = {50, 50, 50};
  const DecisionCosts decision{costs, rivals, costs};
  struct Case {
    HolesMode holes;
    Cause atHole;
  } const kCases[] = {
      {HolesMode::Bad, Cause::Other},
      {HolesMode::Exclude, Cause::Unscored},
      {HolesMode::Fill, Cause::Good},  // filled with the farther side, 10
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.holes));

    const std::vector<Cause> causes = causesOf(map, truth, regions, decision, RegionRules{}, c.holes);

    EXPECT_EQ((std::vector<Cause>{Cause::Good, c.atHole, Cause::Other}), causes);
  }
}

TEST(RegionReport, CountsEachRegionsPixelsAndBadOnesAndEachCause) {
  using namespace region;
  const RegionMap regions{6, 1, {0, kKnown, kKnown | kOccluded, kKnown | kTextureless,
                                 kKnown | kDiscontinuity | kTextureless, kKnown}};
  const std::vector<Cause> causes = {Cause::Unscored, Cause::Good, Cause::Occluded, Cause::Good,
                                     Cause::Discontinuity, Cause::Ambiguous};

  const RegionReport report = regionReportOf(regions, causes);

  struct Expected {
    Region region;
    int64_t pixels;
    int64_t bad;
  } const kExpected[] = {
      {Region::All, 5, 3}, {Region::NonOccluded, 4, 2}, {Region::Occluded, 1, 1},
      {Region::Textureless, 2, 1}, {Region::Discontinuity, 1, 1},
  };
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(int(e.region));
    EXPECT_EQ(e.pixels, report.regions[size_t(e.region)].pixels);
    EXPECT_EQ(e.bad, report.regions[size_t(e.region)].bad);
  }
  EXPECT_EQ((std::array<int64_t, kCauseCount>{1, 1, 0, 1, 0}), report.causes);
  EXPECT_TRUE(std::isnan(RegionCount{}.badPercent()));
}

TEST(RegionRulesProblem, NamesTheOptionOutOfItsRange) {
  struct Case {
    RegionRules rules;
    const char* expected;
  } const kCases[] = {
      {{.badThreshold = -0.5}, "--bad-threshold needs a number of at least 0"},
      {{.texturelessWidth = 21}, "--textureless-width 21 is outside 0..20"},
      {{.texturelessThreshold = -1}, "--textureless-threshold -1 is outside 0..255"},
      {{.discontinuityGap = -1}, "--discontinuity-gap needs a number of at least 0"},
      {{.discontinuityWidth = 21}, "--discontinuity-width 21 is outside 0..20"},
      {{.ambiguityPercent = 101}, "--ambiguity 101 is outside 0..100"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, regionRulesProblem(c.rules).value_or("accepted"));
  }
  EXPECT_FALSE(regionRulesProblem({.texturelessWidth = 20, .discontinuityWidth = 20}));
}

// The generator's scene: its surfaces' disparities everywhere (as a Middlebury truth knows
// them) or only where the right camera sees them, and the mask that tells the two apart.
struct GeneratedScene {
  GroundTruth everywhere;
  GroundTruth seen;
  OcclusionMask mask;
  FrameSums left;
};

GeneratedScene generatedScene(int32_t width, int32_t height) {
  const samples::StereoScene scene = samples::stereoScene({.width = width, .height = height, .maxDisparity = 12});
  GeneratedScene g{{width, height, scene.disparity}, {width, height, scene.groundTruth}, {width, height, {}},
                   {width, height, {}}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const samples::Rgb p = scene.left.at(x, y);
      g.left.sum.push_back(static_cast<int16_t>(p.blue + p.green + p.red));
      g.mask.value.push_back(std::isfinite(scene.groundTruth[size_t(y) * width + x]) ? kNonOccluded : 128);
    }
  }
  return g;
}

TEST(RegionMap, MatchesTheLiteralRulesOnTheGeneratedScene) {
  const GeneratedScene scene = generatedScene(96, 64);
  struct Case {
    const char* name;
    const GroundTruth* truth;
    const OcclusionMask* mask;
    RegionRules rules;
  } const kCases[] = {
      {"defaults, occlusion from the truth", &scene.everywhere, nullptr, {}},
      {"defaults, with the mask", &scene.everywhere, &scene.mask, {}},
      {"unknown where occluded", &scene.seen, nullptr, {}},
      {"wide windows, fine gap", &scene.everywhere, nullptr,
       {.texturelessWidth = 5, .texturelessThreshold = 9, .discontinuityGap = 0.5, .discontinuityWidth = 7}},
      {"windows of one pixel", &scene.everywhere, &scene.mask,
       {.texturelessWidth = 0, .texturelessThreshold = 2, .discontinuityGap = 4, .discontinuityWidth = 0}},
      {"windows wider than the frame", &scene.everywhere, nullptr,
       {.texturelessWidth = 20, .texturelessThreshold = 30, .discontinuityWidth = 20}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const RegionMap fast = regionMapOf(*c.truth, c.mask, scene.left, c.rules);

    EXPECT_EQ(testing::literalRegionMap(*c.truth, c.mask, scene.left, c.rules).flags, fast.flags);
  }
}

// Steps of the truth read in double as the rule reads them, against gaps that the float
// difference settles and gaps it does not (0, tiny, huge): steps exactly at the gap or one float
// beside it, floats so far apart that their float difference overflows, subnormals, and unknown
// pixels (NaN, infinite) beside known ones.
TEST(RegionMap, ReadsTheTruthsStepsInDoubleWhateverTheGap) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float justAboveTwo = std::nextafter(2.0f, 3.0f), justBelowTwo = std::nextafter(2.0f, 1.0f);
  // 1 + 2^-23 less 2^-30 rounds to 1 + 2^-23 in float but not in double: a step the float
  // difference would call the gap 1 + 2^-23 and the double one does not (the two pixels have
  // no other known neighbour).
  const float justAboveOne = std::nextafter(1.0f, 2.0f), tiny = std::ldexp(1.0f, -30);
  const GroundTruth truth{7, 3, {0, 2, 4, justAboveTwo, 3e38f, -3e38f, 1e-40f,
                                 1e-30f, 0, 3e-30f, kUnknown, kInf, 1e30f, 1.00000012e30f,
                                 justBelowTwo, -1e-45f, kUnknown, justAboveOne, tiny, kUnknown, -kInf}};
  const OcclusionMask seenEverywhere{7, 3, std::vector<uint8_t>(21, kNonOccluded)};
  for (const double gap : {2.0, 1.0, double(justAboveOne), 1e-30, 2e-30, 1e24, 0.0, 1e-120, 1e120, 3e38, 6e38}) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    const RegionRules rules{.discontinuityGap = gap, .discontinuityWidth = 0};

    const RegionMap fast = regionMapOf(truth, &seenEverywhere, flatFrame(7, 3), rules);

    EXPECT_EQ(testing::literalRegionMap(truth, &seenEverywhere, flatFrame(7, 3), rules).flags, fast.flags);
  }
}

TEST(RegionMap, RefusesInputsOfAnotherSizeAndRulesOutOfRange) {
  const GroundTruth truth{4, 2, std::vector<float>(8, 1)};
  const OcclusionMask smallMask{4, 1, std::vector<uint8_t>(4, kNonOccluded)};

  EXPECT_THROW(regionMapOf(truth, nullptr, flatFrame(4, 1), {}), std::invalid_argument);
  EXPECT_THROW(regionMapOf(truth, &smallMask, flatFrame(4, 2), {}), std::invalid_argument);
  EXPECT_THROW(regionMapOf(truth, nullptr, flatFrame(4, 2), {.discontinuityWidth = 21}), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::engine
