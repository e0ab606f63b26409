#include "core/cloud_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace stereoprobe {
namespace {

CloudPoint at(float x, float y, float z) { return CloudPoint{x, y, z, 1, 2, 3, 0}; }

TEST(CloudPoints, ExtentIsTheBoxAndTheUpperMedianDepth) {
  struct Case {
    const char* name;
    std::vector<CloudPoint> points;
    CloudExtent expected;
  } const kCases[] = {
      {"none", {}, {{0, 0, 0}, 0, 0}},
      {"one", {at(1, -2, 7)}, {{1, -2, 7}, 0, 7}},
      {"box", {at(0, 0, 10), at(6, 0, 30), at(0, 8, 20), at(0, 0, 40)}, {{3, 4, 25}, std::sqrt(1000.0) / 2, 30}},
      {"odd", {at(0, 0, 5), at(0, 0, 1), at(0, 0, 3)}, {{0, 0, 3}, 2, 3}},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CloudExtent extent = cloudExtentOf(c.points);

    EXPECT_EQ(c.expected.centre, extent.centre);
    EXPECT_DOUBLE_EQ(c.expected.radius, extent.radius);
    EXPECT_EQ(c.expected.medianDepth, extent.medianDepth);
  }
}

TEST(CloudPoints, SpreadOrderIsAFixedPermutationWhoseLeadingPartCoversTheCloud) {
  constexpr int kCount = 100000;
  std::vector<CloudPoint> points;
  for (int i = 0; i < kCount; ++i) points.push_back(at(static_cast<float>(i), 0, 1));

  const std::vector<CloudPoint> spread = spreadOut(points);

  EXPECT_EQ(spread, spreadOut(points));
  EXPECT_NE(points, spread);
  std::vector<CloudPoint> sorted = spread;
  std::sort(sorted.begin(), sorted.end(), [](const CloudPoint& a, const CloudPoint& b) { return a.x < b.x; });
  EXPECT_EQ(points, sorted);
  // The first tenth has points in every fiftieth of the original order, about as many in each.
  int perPart[50] = {};
  for (int i = 0; i < kCount / 10; ++i) ++perPart[static_cast<int>(spread[i].x) / (kCount / 50)];
  for (int part = 0; part < 50; ++part) {
    EXPECT_GT(perPart[part], 150) << "part " << part;
    EXPECT_LT(perPart[part], 250) << "part " << part;
  }
}

TEST(CloudPoints, SpreadOfFewPointsKeepsThem) {
  EXPECT_EQ(std::vector<CloudPoint>{}, spreadOut({}));
  EXPECT_EQ(std::vector<CloudPoint>{at(1, 2, 3)}, spreadOut({at(1, 2, 3)}));
}

TEST(CloudPoints, MovingBudgetFitsTheWholeFrameIntoItsTime) {
  struct Case {
    uint32_t drawn;
    double drawMilliseconds, otherMilliseconds;
    uint32_t total, expected;
  } const kCases[] = {
      {100000, 35, 0, 1000000, 100000},
      {100000, 20, 15, 1000000, 100000},   // the rest of the frame leaves 20 ms for the points
      {100000, 70, 0, 1000000, 50000},
      {100000, 20, 25, 1000000, 50000},
      {100000, 17.5, 0, 1000000, 200000},  // exactly twice
      {100000, 10, 0, 1000000, 200000},    // three and a half times is asked, twice is the step
      {900000, 20, 0, 1000000, 1000000},   // never more than all
      {100000, 700, 0, 1000000, 20000},    // never fewer than the fewest
      {100000, 20, 35, 1000000, 20000},    // no room left at all
      {100000, 20, 50, 1000000, 20000},
      {0, 35, 0, 1000000, 20000},
      {1000, 700, 0, 5000, 5000},          // a small cloud is drawn whole
      {100000, 0, 0, 1000000, 1000000},    // no time measured: all
      {100000, 35, -5, 1000000, 100000},   // a clock that ran backwards counts as no rest
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.drawn << " in " << c.drawMilliseconds << " + " << c.otherMilliseconds
                                    << " ms of " << c.total);
    EXPECT_EQ(c.expected, movingPointBudget(c.drawn, c.drawMilliseconds, c.otherMilliseconds, c.total));
  }
}

}  // namespace
}  // namespace stereoprobe
