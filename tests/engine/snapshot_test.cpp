#include "engine/snapshot.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/pair_view.h"
#include "tests/engine/engine_fixtures.h"

namespace stereoprobe::testing {
namespace {

using engine::StereoSnapshot;

TEST(SampleViewOf, ShowsThePairsSharedSizeAndColumns) {
  const PairPtr pair = pairOfSize(320, 240);
  pair->RightPixels[5][7] = {1, 2, 3};

  const engine::SampleView view = engine::sampleViewOf(*pair, Side::Right);

  EXPECT_EQ(320, view.width);
  EXPECT_EQ(240, view.height);
  EXPECT_EQ(1536 * 3, view.columnStride);
  EXPECT_EQ(3, view.samples[5 * view.columnStride + 3 * 7 + 2]);
  EXPECT_TRUE(engine::viewIsConsistent(view));
}

TEST(SampleViewOf, KeepsADamagedSizeInsideTheArrays) {
  const PairPtr pair = pairOfSize(5000, -3);

  const engine::SampleView view = engine::sampleViewOf(*pair, Side::Left);

  EXPECT_EQ(2048, view.width);
  EXPECT_EQ(0, view.height);
}

TEST(StereoSnapshot, CopiesBothFramesRowByRow) {
  const PairPtr pair = pairOfSize(4, 3);
  pair->LeftPixels[3][0] = {10, 20, 30};
  pair->RightPixels[0][2] = {-1, -1, 255};

  const StereoSnapshot snapshot = StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));

  EXPECT_EQ(4, snapshot.width());
  EXPECT_EQ(3, snapshot.height());
  EXPECT_EQ(20, snapshot.row(StereoSnapshot::Frame::Left, 1, 0)[3]);
  EXPECT_EQ(-1, snapshot.row(StereoSnapshot::Frame::Right, 0, 2)[0]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Right, 2, 2)[0]);
}

TEST(StereoSnapshot, BringsImpossibleSamplesIntoRange) {
  const PairPtr pair = pairOfSize(2, 2);
  pair->LeftPixels[1][1] = {-7, 256, 100000};

  const StereoSnapshot snapshot = StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));

  EXPECT_EQ(-1, snapshot.row(StereoSnapshot::Frame::Left, 0, 1)[1]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Left, 1, 1)[1]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Left, 2, 1)[1]);
}

TEST(StereoSnapshot, StaysAsTakenWhenThePairChanges) {
  const PairPtr pair = pairOfSize(4, 3);
  const StereoSnapshot snapshot = StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));

  pair->LeftPixels[0][0] = {9, 9, 9};
  pair->FrameWidth = 100;

  EXPECT_EQ(4, snapshot.width());
  EXPECT_EQ(0, snapshot.row(StereoSnapshot::Frame::Left, 0, 0)[0]);
}

TEST(StereoSnapshot, RefusesViewsThatDoNotFit) {
  const PairPtr pair = pairOfSize(4, 3);
  const engine::SampleView left = engine::sampleViewOf(*pair, Side::Left);
  engine::SampleView smaller = engine::sampleViewOf(*pair, Side::Right);
  smaller.width = 3;
  engine::SampleView tooLong = left;
  tooLong.samples = tooLong.samples.first(100);

  EXPECT_THROW(StereoSnapshot::take(left, smaller), std::invalid_argument);
  EXPECT_THROW(StereoSnapshot::take(tooLong, left), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::testing
