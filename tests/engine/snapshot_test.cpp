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

// Planes as a reader stored them become the snapshot's without a copy; a caller loading pair
// after pair takes them back for the next load.
TEST(StereoSnapshot, AdoptsPlanesOfOneSizeAndGivesThemBack) {
  FramePlanes left, right, smaller;
  left.resize(3, 2);
  right.resize(3, 2);
  smaller.resize(2, 2);
  for (int32_t c = 0; c < 3; ++c) {
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        left.row(c, y)[x] = int16_t(100 * c + 10 * y + x);
        right.row(c, y)[x] = int16_t(-1);
      }
    }
  }
  const int16_t* leftMemory = left.row(0, 0);
  FramePlanes otherRight;
  otherRight.resize(3, 2);

  EXPECT_THROW(StereoSnapshot::of(std::move(smaller), std::move(otherRight)), std::invalid_argument);
  StereoSnapshot snapshot = StereoSnapshot::of(std::move(left), std::move(right));

  EXPECT_EQ(3, snapshot.width());
  EXPECT_EQ(2, snapshot.height());
  EXPECT_EQ(leftMemory, snapshot.row(StereoSnapshot::Frame::Left, 0, 0));
  EXPECT_EQ(212, snapshot.row(StereoSnapshot::Frame::Left, 2, 1)[2]);
  EXPECT_EQ(-1, snapshot.row(StereoSnapshot::Frame::Right, 1, 0)[1]);
  EXPECT_EQ(0, left.width());
  FramePlanes backLeft, backRight;
  snapshot.giveBack(backLeft, backRight);
  EXPECT_EQ(0, snapshot.width());
  EXPECT_EQ(0, snapshot.height());
  EXPECT_EQ(leftMemory, backLeft.row(0, 0));
  EXPECT_EQ(3, backRight.width());
}

TEST(FramePlanes, KeepsItsMemoryForASmallerFrameAndRefusesOneBeyondTheLimits) {
  FramePlanes planes;
  planes.resize(40, 30);
  const int16_t* memory = planes.row(0, 0);

  planes.resize(30, 40);

  EXPECT_EQ(memory, planes.row(0, 0));
  EXPECT_EQ(memory + 30 * 40, planes.row(1, 0));
  EXPECT_THROW(planes.resize(2049, 1), std::invalid_argument);
  EXPECT_THROW(planes.resize(1, 1537), std::invalid_argument);
  EXPECT_THROW(planes.resize(-1, 1), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::testing
