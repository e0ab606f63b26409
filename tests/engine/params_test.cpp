/*
 * Feeds match parameters to paramsProblem and compares its answer, word for word, with the
 * expected sentence, or with no answer where the parameters are valid. It then checks the
 * penalties that defaultPenalties derives from the cost kind and the window, and how penaltiesOf
 * combines them with given ones. No images are involved: the checks run over tables of plain
 * values.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/disparity.h"

namespace stereoprobe::engine {
namespace {

// Valid rows sit on the limits themselves: -2047..-1024 holds exactly 1024 disparities, both ends
// counted, while 0..1024 holds one too many.
TEST(ParamsProblem, NamesWhatIsWrong) {
  struct Case {
    MatchParams params;
    const char* expected;  // nullptr: valid
  } const kCases[] = {
      {{}, nullptr},
      {{.radius = 0, .minDisparity = -2047, .maxDisparity = -1024}, nullptr},
      {{.radius = 10, .minDisparity = 2047, .maxDisparity = 2047, .uniquenessPercent = 100,
        .leftRightTolerance = 0}, nullptr},
      {{.radius = -1}, "radius -1 is outside 0..10"},
      {{.radius = 11}, "radius 11 is outside 0..10"},
      {{.minDisparity = -2048}, "minimum disparity -2048 is outside -2047..2047"},
      {{.maxDisparity = 2048}, "maximum disparity 2048 is outside -2047..2047"},
      {{.minDisparity = 5, .maxDisparity = 4}, "minimum disparity 5 is above the maximum 4"},
      {{.minDisparity = 0, .maxDisparity = 1024},
       "the range 0..1024 has 1025 disparities, more than 1024"},
      {{.uniquenessPercent = -1}, "uniqueness -1% is outside 0..100"},
      {{.uniquenessPercent = 101}, "uniqueness 101% is outside 0..100"},
      {{.leftRightTolerance = -1}, "left-right tolerance -1 is negative"},
      {{.cost = CostKind::Census, .censusRadius = 3, .aggregation = Aggregation::Sgm8, .p1 = 0,
        .p2 = kMaxPenalty}, nullptr},
      {{.censusRadius = 0}, "census radius 0 is outside 1..3"},
      {{.censusRadius = 4}, "census radius 4 is outside 1..3"},
      {{.aggregation = Aggregation::Sgm4, .p1 = -1}, "P1 -1 is negative"},
      {{.aggregation = Aggregation::Sgm4, .p1 = 5, .p2 = 4}, "P2 4 is below P1 5"},
      {{.aggregation = Aggregation::Sgm4, .p2 = kMaxPenalty + 1}, "P2 10000001 is above 10000000"},
      // A P1 above the default P2 (128 x 81 for SAD at radius 4) needs a P2 of its own.
      {{.aggregation = Aggregation::Sgm8, .p1 = 11000}, "P2 10368 is below P1 11000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected != nullptr ? c.expected : "valid");

    const std::optional<std::string> problem = paramsProblem(c.params);

    if (c.expected == nullptr) {
      // The streamed *problem is evaluated only when the expectation fails, and then the optional
      // does hold a text.
      EXPECT_FALSE(problem.has_value()) << *problem;
    } else {
      EXPECT_EQ(c.expected, problem.value_or("(none)"));
    }
  }
}

// The penalties scale with the window's pixels: SAD at radius 4 has 9 x 9 = 81, so 16 and 128
// become 1296 and 10368. For census they follow the compared neighbours too: the 8 at census
// radius 1 give 8 / 3 = 2 and 64 / 3 = 21, rounded down.
TEST(DefaultPenalties, GrowWithTheWindowAndTheCensusCode) {
  struct Case {
    CostKind cost;
    int32_t radius;
    int32_t censusRadius;
    Penalties expected;
  } const kCases[] = {
      {CostKind::Sad, 0, 2, {16, 128}},        {CostKind::Sad, 4, 2, {16 * 81, 128 * 81}},
      {CostKind::Census, 0, 2, {8, 64}},       {CostKind::Census, 0, 1, {2, 21}},
      {CostKind::Census, 0, 3, {16, 128}},     {CostKind::Census, 2, 2, {200, 1600}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius) + " census radius " + std::to_string(c.censusRadius));

    const Penalties penalties = defaultPenalties(c.cost, c.radius, c.censusRadius);

    EXPECT_EQ(c.expected.p1, penalties.p1);
    EXPECT_EQ(c.expected.p2, penalties.p2);
  }
  // Only P1 is given: it stays 3, and P2 alone takes its default.
  const MatchParams given{.aggregation = Aggregation::Sgm4, .p1 = 3};
  EXPECT_EQ(3, penaltiesOf(given).p1);
  EXPECT_EQ(128 * 81, penaltiesOf(given).p2);
}

}  // namespace
}  // namespace stereoprobe::engine
