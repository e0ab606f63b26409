/*
 * Pins the start-up state and memory layout of the stereo pair, and the lookup of one side's
 * samples and scale. allocateZeroedPair supplies the zero-filled storage, and initialisePair then
 * sets the sizes and scales.
 */
#include "core/stereo_pair.h"

#include <gtest/gtest.h>

#include <numeric>

namespace stereoprobe {
namespace {

// Walks the nested arrays as one flat run of 9437184 values. The int64_t{0} start value also sets
// the type of the running sum, which could overflow in 32 bits.
int64_t sumOf(const FrameSamples& samples) {
  const int32_t* first = samples[0][0].data();
  return std::accumulate(first, first + sizeof(FrameSamples) / sizeof(int32_t), int64_t{0});
}

TEST(StereoPair, StartsZeroFilledWithTheStartUpValues) {
  PairPtr pair = allocateZeroedPair();

  initialisePair(*pair);

  EXPECT_EQ(0, sumOf(pair->LeftPixels));
  EXPECT_EQ(0, sumOf(pair->RightPixels));
  EXPECT_EQ(320, pair->FrameWidth);
  EXPECT_EQ(240, pair->FrameHeight);
  EXPECT_EQ(1.0f, pair->LeftScale);
  EXPECT_EQ(1.0f, pair->RightScale);
  EXPECT_EQ(2048, pair->MaxFrameWidth);
  EXPECT_EQ(1536, pair->MaxFrameHeight);
}

TEST(StereoPair, SamplesLieChannelFirstThenRowThenColumn) {
  PairPtr pair = allocateZeroedPair();
  // Only addresses are compared, so initialisePair is not needed. [5][7][2] lies at (7680 + 7) * 3
  // + 2 = 23063.
  const int32_t* base = pair->LeftPixels[0][0].data();

  // [x][y][c] at (x * 1536 + y) * 3 + c: a pixel's channels and a column's rows are adjacent.
  EXPECT_EQ(base + ((5 * 1536 + 7) * 3 + 2), &pair->LeftPixels[5][7][2]);
  EXPECT_EQ(base + (2048 * 1536 * 3 - 1), &pair->LeftPixels[2047][1535][2]);
  EXPECT_EQ(size_t{37748736}, sizeof(FrameSamples));
}

TEST(StereoPair, SidesNameTheirOwnSamplesAndScale) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);

  // Both accessors give access to the pair's own storage, so writes through them must show in the
  // named fields and leave the other side alone.
  scaleOf(*pair, Side::Right) = 2.5f;
  samplesOf(*pair, Side::Left)[3][4][1] = 99;

  EXPECT_EQ(1.0f, pair->LeftScale);
  EXPECT_EQ(2.5f, pair->RightScale);
  EXPECT_EQ(99, pair->LeftPixels[3][4][1]);
  EXPECT_EQ(0, pair->RightPixels[3][4][1]);
}

}  // namespace
}  // namespace stereoprobe
