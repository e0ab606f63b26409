/*
 * Pins the zoom steps, a factor of 1.3 in or out with the result rounded to single precision, and
 * the limits where they stop. The limit is tested on the current scale before the step, so a last
 * step may land beyond 12 or below 0.24, and the next one is refused. A refusal returns the scale
 * unchanged, which is how stepsUntilRefused knows when to end. ZoomIn and ZoomOut apply a step to
 * one side of a pair.
 */
#include "core/zoom.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/view_geometry.h"

namespace stereoprobe {
namespace {

// Every scale reached from `start` by repeating `step` until it refuses, `start` excluded.
std::vector<float> stepsUntilRefused(float start, float (*step)(float)) {
  std::vector<float> scales;
  // Exact comparison works because a refused step hands back the very same value. A step that
  // never refused would keep this loop running.
  for (float scale = start;;) {
    const float next = step(scale);
    if (next == scale) return scales;
    scales.push_back(next);
    scale = next;
  }
}

TEST(Zoom, StepsInFromStartUpTenTimesThenRefuses) {
  const std::vector<float> scales = stepsUntilRefused(1.0f, zoomedInScale);

  // Nine steps reach about 10.6, still under 12, so a tenth is allowed and ends at 13.79.
  ASSERT_EQ(10u, scales.size());
  EXPECT_EQ(1.2999999523162841796875f, scales.front());
  EXPECT_EQ(13.78584957122802734375f, scales.back());
}

TEST(Zoom, StepsOutFromStartUpSixTimesThenRefuses) {
  const std::vector<float> scales = stepsUntilRefused(1.0f, zoomedOutScale);

  // Five steps out reach about 0.269, still above 0.24, so a sixth is taken and ends at 0.207.
  ASSERT_EQ(6u, scales.size());
  EXPECT_EQ(0.2071762382984161376953125f, scales.back());
}

TEST(Zoom, FromTheLoadScaleOfTheWidestFrame) {
  const float start = loadScale(2048);

  const std::vector<float> in = stepsUntilRefused(start, zoomedInScale);
  const std::vector<float> out = stepsUntilRefused(start, zoomedOutScale);

  ASSERT_EQ(14u, in.size());
  EXPECT_GE(in.back(), 12.0f);
  // Index 12 is the thirteenth step, about 9.46: the last scale from which zooming in is still
  // allowed.
  EXPECT_LT(in[12], 12.0f);
  ASSERT_EQ(2u, out.size());
  // 0.3125 / 1.3 is about 0.2404, barely above the limit, so one more step is allowed.
  EXPECT_GT(out[0], 0.24);
  EXPECT_LE(out[1], 0.24);
}

TEST(Zoom, InAndOutAreNotExactInversesBecauseEachStepRoundsToSingle) {
  struct Case {
    float start;
    float afterInThenOut;
  } const kCases[] = {
      {1.0f, 0.999999940395355224609375f},
      {6.274852275848388671875f, 6.27485179901123046875f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(c.afterInThenOut, zoomedOutScale(zoomedInScale(c.start)));
  }
}

TEST(Zoom, RefusesAtItsLimitsComparedAtTheExactValues) {
  // A load scale can start beyond the limit: a 53-pixel frame loads at 12.08 and cannot zoom in,
  // while a 54-pixel one loads at 11.85 and may still go to 15.41.
  struct Case {
    const char* what;
    float scale;
    float (*step)(float);
    float expected;
  } const kCases[] = {
      {"in at exactly 12", 12.0f, zoomedInScale, 12.0f},
      {"in at the tenth step", 13.78584957122802734375f, zoomedInScale, 13.78584957122802734375f},
      {"in at the 53-pixel load scale", 12.0754909515380859375f, zoomedInScale,
       12.0754909515380859375f},
      {"in just below 12", 11.85187053680419921875f, zoomedInScale, 15.40743160247802734375f},
      {"out at the single nearest 0.24, below the double 0.24", 0.23999999463558197021484375f,
       zoomedOutScale, 0.23999999463558197021484375f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, c.step(c.scale));
  }
}

TEST(Zoom, ChangesOnlyItsOwnSidesScale) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);

  ZoomIn(*pair, Side::Right);
  ZoomOut(*pair, Side::Left);

  EXPECT_EQ(1.2999999523162841796875f, pair->RightScale);
  EXPECT_EQ(0.769230782985687255859375f, pair->LeftScale);
  EXPECT_EQ(320, pair->FrameWidth);
}

}  // namespace
}  // namespace stereoprobe
