#include <gtest/gtest.h>

#include "engine/disparity.h"

namespace stereoprobe::engine {
namespace {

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
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected != nullptr ? c.expected : "valid");

    const std::optional<std::string> problem = paramsProblem(c.params);

    if (c.expected == nullptr) {
      EXPECT_FALSE(problem.has_value()) << *problem;
    } else {
      EXPECT_EQ(c.expected, problem.value_or("(none)"));
    }
  }
}

}  // namespace
}  // namespace stereoprobe::engine
