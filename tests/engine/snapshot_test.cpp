/*
 * Checks how a stereo pair becomes a snapshot of int16_t planes, addressed by frame, channel, row
 * and column. Three ways in are exercised: copying through sample views of a pair whose arrays are
 * indexed column first, converting byte pictures whose first row is the top one, and adopting
 * planes that are already filled. The copying path serves as the reference for the byte path: the
 * same images go through both and must give equal samples. Mismatched frames are expected to throw
 * std::invalid_argument on all three ways.
 */
#include "engine/snapshot.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/pair_view.h"
#include "engine/pixel_view.h"
#include "tests/engine/engine_fixtures.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::testing {
namespace {

using engine::StereoSnapshot;

TEST(SampleViewOf, ShowsThePairsSharedSizeAndColumns) {
  const PairPtr pair = pairOfSize(320, 240);
  pair->RightPixels[5][7] = {1, 2, 3};

  const engine::SampleView view = engine::sampleViewOf(*pair, Side::Right);

  EXPECT_EQ(320, view.width);
  EXPECT_EQ(240, view.height);
  // Samples lie column after column with 1536 pixels of three samples in a column, whatever the
  // frame's height, so the stride stays 4608 although only 240 rows are used.
  EXPECT_EQ(1536 * 3, view.columnStride);
  // Column 5, row 7, third sample: 5 * 4608 + 3 * 7 + 2 = 23063, which holds the 3 written above.
  EXPECT_EQ(3, view.samples[5 * view.columnStride + 3 * 7 + 2]);
  EXPECT_TRUE(engine::viewIsConsistent(view));
}

TEST(SampleViewOf, KeepsADamagedSizeInsideTheArrays) {
  const PairPtr pair = pairOfSize(5000, -3);

  const engine::SampleView view = engine::sampleViewOf(*pair, Side::Left);

  // The size fields are clamped to what the arrays can hold: a width of 5000 becomes 2048 and a
  // height of -3 becomes 0, so no loop over the view can run outside them.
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
  // Arguments are frame, channel, row, and the index is the column: the pixel at [3][0] is found
  // in row 0 at index 3, its second sample in channel 1.
  EXPECT_EQ(20, snapshot.row(StereoSnapshot::Frame::Left, 1, 0)[3]);
  EXPECT_EQ(-1, snapshot.row(StereoSnapshot::Frame::Right, 0, 2)[0]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Right, 2, 2)[0]);
}

TEST(StereoSnapshot, BringsImpossibleSamplesIntoRange) {
  const PairPtr pair = pairOfSize(2, 2);
  // One value below the range and two above it. 100000 does not fit int16_t, so it must be limited
  // before it is narrowed; a plain cast would wrap it to -31072.
  pair->LeftPixels[1][1] = {-7, 256, 100000};

  const StereoSnapshot snapshot = StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));

  // The lower bound is -1, not 0: negative samples end up as -1.
  EXPECT_EQ(-1, snapshot.row(StereoSnapshot::Frame::Left, 0, 1)[1]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Left, 1, 1)[1]);
  EXPECT_EQ(255, snapshot.row(StereoSnapshot::Frame::Left, 2, 1)[1]);
}

TEST(StereoSnapshot, StaysAsTakenWhenThePairChanges) {
  const PairPtr pair = pairOfSize(4, 3);
  const StereoSnapshot snapshot = StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));

  // Both the pixels and the size are changed after the copy, so a snapshot that still referred to
  // the pair would show 9 or a width of 100.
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
  // A 4 x 3 view reaches sample 3 * 4608 + 3 * 2 + 2 = 13832, far beyond the 100 left here. The
  // stated size still matches the other frame, so only the length can cause the refusal.
  tooLong.samples = tooLong.samples.first(100);

  EXPECT_THROW(StereoSnapshot::take(left, smaller), std::invalid_argument);
  EXPECT_THROW(StereoSnapshot::take(tooLong, left), std::invalid_argument);
}

// Every sample of a snapshot: frame by frame, channel by channel, row by row.
std::vector<int16_t> samplesOf(const StereoSnapshot& snapshot) {
  std::vector<int16_t> all;
  for (const auto frame : {StereoSnapshot::Frame::Left, StereoSnapshot::Frame::Right}) {
    for (int32_t c = 0; c < 3; ++c) {
      for (int32_t y = 0; y < snapshot.height(); ++y) {
        const int16_t* row = snapshot.row(frame, c, y);
        // Only width() samples are taken from the row pointer, so the result depends on the
        // picture alone and two snapshots can be compared with ==.
        all.insert(all.end(), row, row + snapshot.width());
      }
    }
  }
  return all;
}

// How a picture may lie in memory. channelStride 0 is grey (the image's blue taken for all
// three), -1 red first (an RGB picture), 1 blue first; a flipped picture runs bottom row first.
struct PixelLayout {
  const char* name;
  int64_t pixelStride;    // bytes
  int64_t channelStride;  // bytes
  int64_t rowPadding;     // bytes after each row's pixels
  bool flipped;
};

// The image written into bytes as the layout lays it out, and the view that reads it.
engine::PixelView laidOut(const samples::Image& image, const PixelLayout& layout, std::vector<uint8_t>& bytes) {
  const int64_t rowBytes = image.width() * layout.pixelStride + layout.rowPadding;
  // Padding and fourth bytes keep the filler 0xEE, so a reader that strays into them picks up
  // samples that do not belong to the image.
  bytes.assign(size_t(rowBytes * image.height()), 0xEE);
  // A flipped picture has its top row last in memory: the view starts there and steps backwards.
  // With 77 pixels of 2 bytes, 3 bytes of padding and 9 rows, a row takes 157 bytes and the top
  // one starts at 157 * 8 = 1256.
  const int64_t rowStride = layout.flipped ? -rowBytes : rowBytes;
  const int64_t firstRow = layout.flipped ? rowBytes * (image.height() - 1) : 0;
  // With a channel stride of -1, blue is the last of the three bytes, so the view's pointer starts
  // at offset 2 and green and red are reached by stepping down.
  const int64_t firstChannel = layout.channelStride < 0 ? 2 : 0;
  uint8_t* topLeft = bytes.data() + firstRow + firstChannel;
  for (int32_t v = 0; v < image.height(); ++v) {
    for (int32_t u = 0; u < image.width(); ++u) {
      // v counts rows from the top while the image's y counts from the bottom, hence the reversal.
      const samples::Rgb pixel = image.at(u, image.height() - 1 - v);
      uint8_t* at = topLeft + v * rowStride + u * layout.pixelStride;
      if (layout.channelStride == 0) {
        at[0] = pixel.blue;
        continue;
      }
      at[0] = pixel.blue;
      at[layout.channelStride] = pixel.green;
      at[2 * layout.channelStride] = pixel.red;
    }
  }
  // The view points into bytes, so the caller must keep that vector alive and unresized for as
  // long as the view is read.
  return {topLeft, image.width(), image.height(), rowStride, layout.pixelStride, layout.channelStride};
}

// The packed layouts take the fast paths, the others the literal one; the width leaves a tail
// after whole vectors of every target (16, 32 and 64 lanes).
TEST(StereoSnapshot, OfPixelsHoldsWhatTheSamePairTakesInEveryLayout) {
  // 77 leaves 13 pixels over after whole vectors of 16, 32 or 64 lanes.
  constexpr int32_t kWidth = 77;
  constexpr int32_t kHeight = 9;
  const samples::StereoImages images = samples::randomDotPair(
      {.width = kWidth, .height = kHeight, .seed = 5, .backgroundShiftX = -2, .squareShiftX = -4, .squareSize = 4});
  const PixelLayout kLayouts[] = {
      {"packed B, G, R", 3, 1, 0, false},
      {"packed B, G, R, padded rows", 3, 1, 5, false},
      {"B, G, R, A", 4, 1, 0, false},
      {"R, G, B", 3, -1, 0, false},
      {"packed B, G, R, bottom row first", 3, 1, 0, true},
      {"packed grey", 1, 0, 0, false},
      {"every other byte grey, bottom row first", 2, 0, 3, true},
  };
  for (const PixelLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const bool grey = layout.channelStride == 0;
    // Copies, because the grey layouts overwrite green and red below and the next layout needs the
    // original colours.
    samples::Image left = images.left;
    samples::Image right = images.right;
    for (samples::Image* image : {&left, &right}) {
      // The grey condition ends the loop at once for colour layouts. A grey picture stores blue
      // only, so the pair must hold blue in all three channels for the expected samples to agree.
      for (int32_t y = 0; y < kHeight && grey; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) image->at(x, y).green = image->at(x, y).red = image->at(x, y).blue;
      }
    }
    const PairPtr pair = pairOfSize(kWidth, kHeight);
    fill(pair->LeftPixels, left);
    fill(pair->RightPixels, right);
    const std::vector<int16_t> expected = samplesOf(StereoSnapshot::take(
        engine::sampleViewOf(*pair, Side::Left), engine::sampleViewOf(*pair, Side::Right)));
    std::vector<uint8_t> leftBytes, rightBytes;
    const engine::PixelView leftView = laidOut(left, layout, leftBytes);
    const engine::PixelView rightView = laidOut(right, layout, rightBytes);

    // The expected samples are computed once, outside this call, so the runs are all held to the
    // same reference.
    forEachTarget([&] {
      const StereoSnapshot snapshot = StereoSnapshot::ofPixels(leftView, rightView);

      EXPECT_EQ(kWidth, snapshot.width());
      EXPECT_EQ(kHeight, snapshot.height());
      EXPECT_EQ(expected, samplesOf(snapshot));
    });
  }
}

TEST(StereoSnapshot, OfPixelsTakesTheTopRowAsTheHighest) {
  const uint8_t picture[2][2][3] = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}};
  // Rows are 6 bytes apart, pixels 3 and channels 1, matching the array's row, column, channel
  // order.
  const engine::PixelView view{&picture[0][0][0], 2, 2, 6, 3, 1};

  const StereoSnapshot snapshot = StereoSnapshot::ofPixels(view, view);

  // Row 1 is the picture's first row, so its first byte, 1, appears there; the 8 checked below
  // comes from the second row and lands in row 0.
  EXPECT_EQ(1, snapshot.row(StereoSnapshot::Frame::Left, 0, 1)[0]);
  EXPECT_EQ(6, snapshot.row(StereoSnapshot::Frame::Right, 2, 1)[1]);
  EXPECT_EQ(8, snapshot.row(StereoSnapshot::Frame::Left, 1, 0)[0]);
}

TEST(StereoSnapshot, OfPixelsRefusesFramesOfTwoSizes) {
  const uint8_t picture[6] = {};
  // This view and the next both cover two pixels in the same six bytes, so comparing pixel counts
  // would not tell them apart; width and height must be compared separately.
  const engine::PixelView wide{picture, 2, 1, 6, 3, 1};
  const engine::PixelView high{picture, 1, 2, 3, 3, 1};
  const engine::PixelView empty{picture, 0, 0, 0, 3, 1};

  EXPECT_THROW(StereoSnapshot::ofPixels(wide, high), std::invalid_argument);
  // Two empty frames agree in size and are accepted, giving an empty snapshot instead of an
  // exception.
  EXPECT_EQ(0, StereoSnapshot::ofPixels(empty, empty).width());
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
        // The value spells out its own position: 212 is channel 2, row 1, column 2.
        left.row(c, y)[x] = int16_t(100 * c + 10 * y + x);
        right.row(c, y)[x] = int16_t(-1);
      }
    }
  }
  // Kept to prove that the very same memory travels into the snapshot and back out, which equal
  // values alone would not show.
  const int16_t* leftMemory = left.row(0, 0);
  // A separate partner for the refused call, so that left and right are still intact for the
  // accepted one.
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
  // Handing the planes back leaves the snapshot empty, so its rows must not be read afterwards.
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

  // 30 x 40 needs the same 1200 samples a plane as 40 x 30, so nothing has to grow and the address
  // stays.
  planes.resize(30, 40);

  EXPECT_EQ(memory, planes.row(0, 0));
  // Planes follow one another without gaps at the current size, so channel 1 begins 1200 samples
  // after channel 0.
  EXPECT_EQ(memory + 30 * 40, planes.row(1, 0));
  // One past the largest width, 2048, and below one past the largest height, 1536; the other
  // dimension is 1, so the total size is not what is refused.
  EXPECT_THROW(planes.resize(2049, 1), std::invalid_argument);
  EXPECT_THROW(planes.resize(1, 1537), std::invalid_argument);
  EXPECT_THROW(planes.resize(-1, 1), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::testing
