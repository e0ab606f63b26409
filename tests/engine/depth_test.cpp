#include "engine/depth.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/frame_colours.h"

namespace stereoprobe::engine {
namespace {

constexpr float kNone = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Numbers chosen so that every depth and coordinate is exact in float.
const Camera kMiddlebury{.focal = 4000, .cx = 1, .cy = 0.5, .baseline = 200, .doffs = 100};  // mm
const Camera kKitti{.focal = 700, .cx = 600.5, .cy = 180.25, .baseline = 0.5, .doffs = 0};  // m

TEST(Depth, IsBaselineTimesFocalOverDisparityPlusDoffsAndNoneAtOrPastInfinity) {
  struct Case {
    const char* name;
    Camera camera;
    double disparity;
    std::optional<double> depth;
  } const kCases[] = {
      {"Middlebury: 200 x 4000 / (60 + 100)", kMiddlebury, 60, 5000},
      {"Middlebury: a negative d still in front", kMiddlebury, -20, 10000},
      {"Middlebury: d + doffs = 0 is at infinity", kMiddlebury, -100, std::nullopt},
      {"Middlebury: d + doffs < 0 is behind it", kMiddlebury, -150.5, std::nullopt},
      {"KITTI: 0.5 x 700 / 35 metres", kKitti, 35, 10},
      {"KITTI: subpixel", kKitti, 0.25, 1400},
      {"KITTI: d = 0 is at infinity", kKitti, 0, std::nullopt},
      {"KITTI: d < 0", kKitti, -1, std::nullopt},
      {"no estimate", kKitti, kNone, std::nullopt},
      {"NaN", kKitti, kNaN, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    EXPECT_EQ(c.depth, depthOf(c.disparity, c.camera));
  }
}

TEST(Depth, MapKeepsTheLayoutWithInfinityWhereThereIsNone) {
  const std::vector<float> disparity = {60, kNone, -100, 300, kNaN, -20};

  const std::vector<float> depth = depthMap(disparity, 3, 2, kMiddlebury);

  EXPECT_EQ((std::vector<float>{5000, kNone, kNone, 2000, kNone, 10000}), depth);
  EXPECT_THROW(depthMap(disparity, 2, 2, kMiddlebury), std::invalid_argument);
}

TEST(Depth, RangeHoldsEveryFiniteDepthInWholeUnits) {
  struct Case {
    const char* name;
    std::vector<float> depths;
    std::optional<DepthRange> range;
  } const kCases[] = {
      {"none finite", {kNone, kNaN, -kNone}, std::nullopt},
      {"empty", {}, std::nullopt},
      {"rounded outward", {1234.5f, kNone, 2000.25f, 1500}, DepthRange{1234, 2001}},
      {"one depth", {7.5f}, DepthRange{7, 8}},
      {"a whole depth still spans a unit", {42, 42}, DepthRange{42, 43}},
      {"below one", {0.25f, 0.75f}, DepthRange{0, 1}},
      // Far points saturate the range instead of wrapping it round.
      {"far beyond 32 bits", {1500.5f, 3e9f}, DepthRange{1500, 2147483647}},
      {"every point far", {3e9f, 4e9f}, DepthRange{2147483646, 2147483647}},
      {"far on the near side", {-3e9f, 10}, DepthRange{-2147483647 - 1, 10}},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    EXPECT_EQ(c.range, depthRangeOf(c.depths));
  }
}

// A 3 x 2 map, bottom row first as the engine stores it, and each pixel's colour.
struct SmallMap {
  std::vector<float> disparity;
  std::vector<uint8_t> rgb;
};

TEST(PointCloud, GoesTopRowFirstLeftToRightWithPixelCoordinatesFromTheTopLeft) {
  // f 2, cx 1, cy 0.5, B 4: Z = 8 / d.
  const Camera camera{.focal = 2, .cx = 1, .cy = 0.5, .baseline = 4, .doffs = 0};
  const SmallMap map{{2, kNone, 4,      // Y = 1, the bottom row: v = 1
                      8, 1, -3},        // Y = 2, the top row: v = 0
                     {10, 11, 12, 20, 21, 22, 30, 31, 32,  //
                      40, 41, 42, 50, 51, 52, 60, 61, 62}};

  const std::vector<CloudPoint> points = pointCloud(map.disparity, 3, 2, camera, map.rgb);

  // x = (u - 1) Z / 2, y = (v - 0.5) Z / 2.
  const std::vector<CloudPoint> expected = {
      {-0.5f, -0.25f, 1, 40, 41, 42},  // u 0, v 0, d 8
      {0, -2, 8, 50, 51, 52},          // u 1, v 0, d 1
      {-2, 1, 4, 10, 11, 12},          // u 0, v 1, d 2
      {1, 0.5f, 2, 30, 31, 32},        // u 2, v 1, d 4
  };
  EXPECT_EQ(expected, points);
}

TEST(PointCloud, UsesDoffsAndLeavesOutPixelsWithoutADepth) {
  // Middlebury: f 4000, cx 1, cy 0.5, B 200, doffs 100; Z = 800000 / (d + 100).
  const SmallMap map{{kNone, -100, 60, 300, -150, kNaN}, std::vector<uint8_t>(18, 7)};

  const std::vector<CloudPoint> points = pointCloud(map.disparity, 3, 2, kMiddlebury, map.rgb);

  // Only (u 0, v 0) with Z 2000 and (u 2, v 1) with Z 5000 have a depth.
  const std::vector<CloudPoint> expected = {
      {-0.5f, -0.25f, 2000, 7, 7, 7},
      {1.25f, 0.625f, 5000, 7, 7, 7},
  };
  EXPECT_EQ(expected, points);
  EXPECT_THROW(pointCloud(map.disparity, 3, 2, kMiddlebury, std::vector<uint8_t>(17)),
               std::invalid_argument);
  EXPECT_THROW(pointCloud(map.disparity, 2, 2, kMiddlebury, std::vector<uint8_t>(12)),
               std::invalid_argument);
}

TEST(FrameColours, AreRedGreenBlueBottomRowFirstWithMissingSamplesBlack) {
  // 2 x 2 frame, column-major [x][y][blue, green, red] with a column stride of 7 (one spare).
  const std::vector<int32_t> samples = {1, 2, 3, 4, 5, 6, 99,  //
                                        7, 8, 9, -1, 255, -1, 99};
  const SampleView view{samples, 2, 2, 7};

  const std::vector<uint8_t> rgb = rgbOf(view);

  EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 9, 8, 7, 6, 5, 4, 0, 255, 0}), rgb);
  EXPECT_THROW(rgbOf(SampleView{samples, 2, 2, 9}), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::engine
