/*
 * Pins how plot values map to pixels and back, and which tick marks an axis gets. plotAxis takes a
 * value range and the pixels where its two ends lie; the axis it returns then goes to
 * integerTicks, pixelOf or nearestInteger. parabolaAt stands apart and needs no axis.
 */
#include "core/plot_axis.h"

#include <gtest/gtest.h>

namespace stereoprobe {
namespace {

// The finest step that keeps within maxCount is expected: for 161280..338688 and 6 ticks, a step
// of 20000 would give 8, so 50000 is used and gives 3.
TEST(PlotAxis, TicksAreMultiplesOfOneTwoOrFiveTimesAPowerOfTenWithinTheCount) {
  struct Case {
    double low, high;
    int32_t maxCount;
    std::vector<int64_t> ticks;
  } const kCases[] = {
      {0, 63, 10, {0, 10, 20, 30, 40, 50, 60}},
      {0, 7, 10, {0, 1, 2, 3, 4, 5, 6, 7}},
      {-5, 5, 6, {-4, -2, 0, 2, 4}},
      {-2047, 2047, 10, {-2000, -1500, -1000, -500, 0, 500, 1000, 1500, 2000}},
      {161280, 338688, 6, {200000, 250000, 300000}},
      {0.5, 640.5, 8, {100, 200, 300, 400, 500, 600}},
      {2.5, 3.5, 6, {3}},
      {-0.5, 0.5, 6, {0}},   // a range of one disparity
      {0.2, 0.8, 6, {}},     // no integer inside
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
    EXPECT_EQ(c.ticks, integerTicks(plotAxis(c.low, c.high, 0, 400), c.maxCount));
  }
}

// A click anywhere on the plot picks the nearest value; halves go up; the ends hold outside.
TEST(PlotAxis, NearestIntegerRoundsHalvesUpAndStaysInTheRange) {
  const PlotAxis axis = plotAxis(0, 10, 100, 200);  // 10 pixels per unit
  struct Case {
    int32_t pixel;
    int32_t value;
  } const kCases[] = {
      {100, 0}, {104, 0}, {105, 1}, {196, 10}, {200, 10}, {50, 0}, {300, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pixel);
    EXPECT_EQ(c.value, nearestInteger(axis, c.pixel, 0, 10));
  }
}

TEST(PlotAxis, AVerticalAxisGrowsUpwardsAndAFlatOneIsWidened) {
  const PlotAxis up = plotAxis(0, 100, 200, 0);
  // Equal ends would leave a range of zero to divide by. Half a unit is added on both sides, which
  // puts 7 in the middle, at pixel 50.
  const PlotAxis flat = plotAxis(7, 7, 0, 100);

  EXPECT_EQ(200.0, pixelOf(up, 0));
  EXPECT_EQ(0.0, pixelOf(up, 100));
  EXPECT_EQ(6.5, flat.low);
  EXPECT_EQ(7.5, flat.high);
  EXPECT_EQ(50.0, pixelOf(flat, 7));
}

TEST(PlotAxis, ParabolaPassesThroughItsThreePoints) {
  // The curve is 65t² - 15t + 40: at 0.5 it gives 16.25 - 7.5 + 40 = 48.75. These values are exact
  // in binary, so they are compared without a tolerance.
  struct Case {
    double offset, value;
  } const kCases[] = {{-1, 120}, {0, 40}, {1, 90}, {0.5, 48.75}, {-0.5, 63.75}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(c.value, parabolaAt(120, 40, 90, c.offset));
  }
}

}  // namespace
}  // namespace stereoprobe
