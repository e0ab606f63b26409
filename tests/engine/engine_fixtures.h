#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/kernel.h"
#include "engine/pair_view.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::testing {

inline PairPtr pairOfSize(int32_t width, int32_t height) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  pair->FrameWidth = width;
  pair->FrameHeight = height;
  return pair;
}

inline void fill(FrameSamples& samples, const samples::Image& image) {
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      samples[x][y] = {image.at(x, y).blue, image.at(x, y).green, image.at(x, y).red};
    }
  }
}

// A random-dot pair of the given size whose background moves by shift (right = left moved
// right by shift: d = -shift) and whose square moves by squareShift.
inline PairPtr randomDotPair(int32_t width, int32_t height, int32_t shift, int32_t squareShift,
                             uint32_t seed = 7) {
  const samples::RandomDotLayout layout{.width = width, .height = height, .seed = seed,
                                        .backgroundShiftX = shift, .backgroundShiftY = 0,
                                        .squareShiftX = squareShift,
                                        .squareSize = std::min(width, height) / 2};
  const samples::StereoImages images = samples::randomDotPair(layout);
  PairPtr pair = pairOfSize(width, height);
  fill(pair->LeftPixels, images.left);
  fill(pair->RightPixels, images.right);
  return pair;
}

// As a cut-off file leaves it: from pixel `firstMissing` on (in file order: rows bottom first,
// left to right), every sample of the side is -1.
inline void cutOff(TStereoPair& pair, Side side, int32_t firstMissing) {
  for (int32_t y = 0; y < pair.FrameHeight; ++y) {
    for (int32_t x = 0; x < pair.FrameWidth; ++x) {
      if (y * pair.FrameWidth + x >= firstMissing) samplesOf(pair, side)[x][y] = {-1, -1, -1};
    }
  }
}

// Runs check once per SIMD target compiled into the engine that this machine runs, the scalar
// one included, with the engine pinned to it.
inline void forEachTarget(const std::function<void()>& check) {
  hwy::SetSupportedTargetsForTest(0);
  const std::vector<int64_t> targets = engine::detail::compiledTargets();
#if HWY_ARCH_X86_64
  // Every x86-64 runs SSE2 and the wider targets above it: one target alone means the dispatch
  // was not compiled in, and the fast paths would go untested against each other.
  EXPECT_GT(targets.size(), 1u) << "only " << hwy::TargetName(targets.front()) << " ran";
#endif
  for (int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    check();
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Bit-exact equality of two float arrays (NaN equals NaN, +inf equals +inf).
inline void expectSameFloats(const std::vector<float>& expected, const std::vector<float>& actual,
                             int32_t width) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &expected[i], 4);
    std::memcpy(&b, &actual[i], 4);
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    ASSERT_EQ(a, b) << "at X " << (i % width) + 1 << " Y " << (i / width) + 1 << ": expected "
                    << expected[i] << ", got " << actual[i];
  }
}

}  // namespace stereoprobe::testing
