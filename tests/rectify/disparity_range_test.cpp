// The disparity range read on matches: lone matches a repeated texture put a period off are set
// aside, a small near object that its own matches agree on is kept.
#include "rectify/disparity_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace stereoprobe::rectify {
namespace {

const cv::Size kSize(640, 480);  // neighbours within 32 pixels

// A slanted surface: a grid of matches whose disparity grows by 0.2 pixel a row, from 10 to 34.
std::vector<MatchedPoints> slantedSurface() {
  std::vector<MatchedPoints> matches;
  for (int32_t row = 0; row < 480; row += 20) {
    for (int32_t x = 0; x < 640; x += 20) {
      const double d = 10 + 0.05 * row;
      matches.push_back({double(x), double(row), x - d, double(row)});
    }
  }
  return matches;
}

TEST(DisparityRange, LoneMatchesAPeriodOffAreSetAside) {
  std::vector<MatchedPoints> matches = slantedSurface();
  matches.push_back({300, 200, 300 - 90, 200});  // a stripe matched 70 pixels too far
  matches.push_back({100, 400, 100 + 40, 400});  // and one the other way

  const DisparityRange range = disparityRangeOf(matches, kSize);
  const std::vector<bool> shared = sharedDisparities(matches, kSize);

  EXPECT_EQ(10, range.least);
  EXPECT_EQ(10 + 0.05 * 460, range.largest);
  EXPECT_FALSE(shared[shared.size() - 1]);
  EXPECT_FALSE(shared[shared.size() - 2]);
  EXPECT_TRUE(shared[0]);
}

TEST(DisparityRange, ASmallNearObjectWhoseMatchesAgreeIsKept) {
  std::vector<MatchedPoints> matches = slantedSurface();
  for (int32_t row = 100; row < 130; row += 10) matches.push_back({410, double(row), 410 - 80.0, double(row)});

  const DisparityRange range = disparityRangeOf(matches, kSize);

  EXPECT_EQ(10, range.least);
  EXPECT_EQ(80, range.largest);
}

TEST(DisparityRange, AHandfulOfMatchesNoneSharesAreAllTaken) {
  const std::vector<MatchedPoints> matches = {{10, 10, 5, 10}, {300, 300, 250, 300}};

  const DisparityRange range = disparityRangeOf(matches, kSize);

  EXPECT_EQ(5, range.least);
  EXPECT_EQ(50, range.largest);
}

}  // namespace
}  // namespace stereoprobe::rectify
