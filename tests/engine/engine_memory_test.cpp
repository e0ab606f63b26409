// The largest map the engine is asked for, 2048 x 1536 with 256 disparities and the subpixel
// rule and the left-right check on, stays well under 300 MiB of peak resident memory, the
// pair's 72 MiB included: the engine holds no cost volume, only its snapshot, the map and a
// few rows per thread. Its own executable, so the peak is this computation's alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/disparity.h"
#include "tests/support/resident_memory.h"
#include "tests/engine/engine_fixtures.h"

namespace stereoprobe::testing {
namespace {

constexpr int64_t kPeakLimit = int64_t{300} << 20;  // bytes

TEST(EngineMemory, TheLargestMapWithSubpixelAndLeftRightCheckStaysUnder300MiB) {
  if (underAddressSanitizer()) GTEST_SKIP() << "shadow memory and quarantine are not the engine's";
  PairPtr pair = pairOfSize(2048, 1536);
  fill(pair->LeftPixels, samples::randomDotImage(2048, 1536, 5));
  fill(pair->RightPixels, samples::randomDotImage(2048, 1536, 6));
  const engine::MatchParams params{.radius = 4, .minDisparity = 0, .maxDisparity = 255,
                                   .leftRightTolerance = 1, .subpixel = true};

  const engine::Outcome outcome = engine::computeDisparity(
      engine::StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                   engine::sampleViewOf(*pair, Side::Right)),
      params, {}, {}, nullptr);

  ASSERT_TRUE(std::holds_alternative<engine::DisparityResult>(outcome));
  const int64_t peak = peakResidentBytes();
  ASSERT_GT(peak, 0);
  std::cout << "peak resident memory: " << (peak >> 20) << " MiB\n";
  RecordProperty("peak_resident_MiB", std::to_string(peak >> 20));
  EXPECT_LT(peak, kPeakLimit);
}

}  // namespace
}  // namespace stereoprobe::testing
