/*
 * Checks census codes, and the disparity map matched on them, against literal versions of the same
 * rules. The code tests read the codes back pixel by pixel from a snapshot of the pair; the map
 * test takes one literal result and holds the engine to it on every compiled target. Hand-worked
 * codes, refused radii and the known shifts of a random-dot pair pin down values that do not
 * depend on the literal versions. Coordinates given to the codes start at 1, those of the sample
 * arrays at 0.
 */
#include "engine/census.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/disparity.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/literal_sgm.h"
#include "tests/engine/map_checks.h"

namespace stereoprobe::testing {
namespace {

using engine::CostKind;
using engine::MatchParams;

// An ASSERT that fails here ends this helper but not the calling test, so callers set a
// SCOPED_TRACE to tell which case a failure belongs to.
void expectCodesFollowTheRule(const TStereoPair& pair, int32_t c) {
  const engine::CensusCodes codes = engine::CensusCodes::of(snapshotOf(pair), c);

  ASSERT_EQ(pair.FrameWidth, codes.width());
  ASSERT_EQ(pair.FrameHeight, codes.height());
  // One bit for each window pixel but the centre: 8 at c = 1, 24 at c = 2, 48 at c = 3.
  ASSERT_EQ((2 * c + 1) * (2 * c + 1) - 1, codes.bits());
  for (const Side side : {Side::Left, Side::Right}) {
    const auto frame = side == Side::Left ? engine::StereoSnapshot::Frame::Left
                                          : engine::StereoSnapshot::Frame::Right;
    for (int32_t y = 1; y <= pair.FrameHeight; ++y) {
      for (int32_t x = 1; x <= pair.FrameWidth; ++x) {
        ASSERT_EQ(literalCensusCode(pair, side, x, y, c), codes.code(frame, x, y))
            << "X " << x << " Y " << y;
      }
    }
  }
}

TEST(CensusCodes, FollowTheRuleAtEveryPixelForEachRadiusOnEveryTarget) {
  // At 1 x 1 no neighbour is inside the frame, and 2 x 9 is narrower than even the 3 x 3 window. 5
  // x 5 is exactly the window of c = 2, so only its middle pixel has a whole one.
  struct Case {
    int32_t width;
    int32_t height;
  } const kSizes[] = {{37, 13}, {1, 1}, {2, 9}, {70, 3}, {5, 5}};
  forEachTarget([&] {
    for (const Case& size : kSizes) {
      const PairPtr pair = randomDotPair(size.width, size.height, -2, -4);
      for (int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                     ", census radius " + std::to_string(c));
        expectCodesFollowTheRule(*pair, c);
      }
    }
  });
}

TEST(CensusCodes, CountMinusOneSamplesAsMinusOne) {
  // A cut-off file: from a point on, every sample is -1, so I = -3 there, darker than any
  // stored pixel (I >= 0) but not than its -1 neighbours.
  const PairPtr pair = randomDotPair(21, 12, -1, -3);
  // The cut falls in the ninth row of 21, so the neighbours of (10, 10), in rows 9 to 11, are all
  // past it.
  cutOff(*pair, Side::Left, 21 * 8 + 5);
  cutOff(*pair, Side::Right, 21 * 3);
  pair->LeftPixels[9][9] = {0, 0, 0};  // (10, 10): I = 0 among -1s, darker than none of them

  for (int32_t c = 1; c <= 3; ++c) {
    SCOPED_TRACE("census radius " + std::to_string(c));
    expectCodesFollowTheRule(*pair, c);
  }
  const engine::CensusCodes codes = engine::CensusCodes::of(snapshotOf(*pair), 1);
  EXPECT_EQ(0u, codes.code(engine::StereoSnapshot::Frame::Left, 10, 11));  // none darker
  EXPECT_EQ(0xFFu, codes.code(engine::StereoSnapshot::Frame::Left, 10, 10));  // every one darker
}

TEST(CensusCodes, RefuseARadiusOutsideOneToThree) {
  const PairPtr pair = randomDotPair(8, 8, 0, 0);

  // 0 and 4 are the nearest values on either side of the range; a radius of 4 would need 9 x 9 - 1
  // = 80 bits a pixel.
  EXPECT_THROW(engine::CensusCodes::of(snapshotOf(*pair), 0), std::invalid_argument);
  EXPECT_THROW(engine::CensusCodes::of(snapshotOf(*pair), 4), std::invalid_argument);
}

// The census map with the box on every compiled target, one and three threads, against the
// literal rule.
void expectLiteralCensusMap(const TStereoPair& pair, const MatchParams& params) {
  // The flags go to the fields of Extras by position, so reordering those fields would silently
  // change which extras are compared.
  const engine::Extras extras{true, true, true, false, true, true};
  const engine::DisparityResult expected = literalMapOf(pair, params, extras);
  forEachTarget([&] {
    for (int32_t threads : {1, 3}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      expectSameResult(expected, computed(pair, params, extras, threads));
    }
  });
}

TEST(CensusMap, FollowsTheRuleForEachRadiusAndCensusRadius) {
  struct Case {
    int32_t radius;
    int32_t censusRadius;
    int32_t dmin;
    int32_t dmax;
  } const kCases[] = {{0, 1, -2, 7}, {0, 2, 0, 9},  {0, 3, -9, -1}, {1, 2, -3, 5},
                      {2, 1, 0, 3},  {3, 3, -1, 8}, {10, 2, 0, 4},  {1, 2, 25, 30}};
  const PairPtr pair = randomDotPair(24, 13, -3, -6);
  cutOff(*pair, Side::Right, 24 * 11 + 7);
  for (const Case& c : kCases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius) + ", census radius " +
                 std::to_string(c.censusRadius) + ", range " + std::to_string(c.dmin) + ".." +
                 std::to_string(c.dmax));
    const MatchParams params{.radius = c.radius, .minDisparity = c.dmin, .maxDisparity = c.dmax,
                             .uniquenessPercent = 5, .leftRightTolerance = 1, .subpixel = true,
                             .cost = CostKind::Census, .censusRadius = c.censusRadius};

    expectLiteralCensusMap(*pair, params);
  }
}

TEST(CensusMap, FindsTheRandomDotShifts) {
  const PairPtr pair = randomDotPair(64, 48, -1, -3);
  const MatchParams params{.radius = 1, .maxDisparity = 8, .cost = CostKind::Census};

  const engine::DisparityResult result = computed(*pair, params, {}, 0);

  // Maps hold the bottom row first, so 5 * 64 + 5 is X 6, Y 6. The pair's shifts of -1 and -3
  // appear as disparities 1 and 3, since d = -shift.
  EXPECT_EQ(1.0f, result.disparity[size_t(5) * 64 + 5]);    // background, lower left
  EXPECT_EQ(3.0f, result.disparity[size_t(24) * 64 + 32]);  // the square in the middle
}

}  // namespace
}  // namespace stereoprobe::testing
