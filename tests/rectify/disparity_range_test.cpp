// The disparity range read on matches: lone matches a repeated texture put a period off are set
// aside, a small near object that its own matches agree on is kept.
#include "rectify/disparity_range.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The rule read literally: every other match, near enough and sharing the disparity.
std::vector<bool> literallyShared(const std::vector<MatchedPoints>& matches, cv::Size size) {
  const double reach = std::max(size.width, size.height) / 20.0;
  std::vector<bool> shared;
  for (const MatchedPoints& m : matches) {
    int32_t agreeing = 0;
    for (const MatchedPoints& other : matches) {
      const double distance = std::hypot(other.leftX - m.leftX, other.leftY - m.leftY);
      const double difference = std::abs((other.leftX - other.rightX) - (m.leftX - m.rightX));
      if (&other != &m && distance <= reach && difference <= 1 + distance / 4) ++agreeing;
    }
    shared.push_back(agreeing >= 2);
  }
  return shared;
}

// The search looks only at matches within reach across, in column order; it must find what the
// literal rule finds, on scattered matches of scattered disparities and on columns that repeat.
TEST(DisparityRange, TheSearchByColumnFindsWhatTheLiteralRuleFinds) {
  std::vector<MatchedPoints> matches;
  uint32_t state = 12345;
  auto next = [&](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return double((state >> 8) % range);
  };
  for (int32_t k = 0; k < 3000; ++k) {
    const double x = next(640);
    const double y = next(480);
    matches.push_back({x, y, x - next(8) - (k % 7 == 0 ? next(60) : 0), y});
  }
  for (int32_t k = 0; k < 20; ++k) matches.push_back({100, 10.0 * k, 60, 10.0 * k});  // one column

  EXPECT_EQ(literallyShared(matches, kSize), sharedDisparities(matches, kSize));
}

}  // namespace
}  // namespace stereoprobe::rectify
