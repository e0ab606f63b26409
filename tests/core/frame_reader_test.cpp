#include "core/frame_reader.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe {
namespace {

using samples::BmpFields;
using samples::Image;
using samples::randomDotImage;
using samples::Rgb;
using testing::TempDir;


PairPtr freshPair() {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  return pair;
}

// Counts the samples of the side that differ from the image (x, y as the picture, y from the
// bottom), so a failure says how much went wrong rather than printing millions of lines.
int64_t mismatches(const TStereoPair& pair, Side side, const Image& image) {
  const FrameSamples& samples = samplesOf(pair, side);
  int64_t wrong = 0;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const Rgb& pixel = image.at(x, y);
      wrong += samples[x][y][0] != pixel.blue;
      wrong += samples[x][y][1] != pixel.green;
      wrong += samples[x][y][2] != pixel.red;
    }
  }
  return wrong;
}

TEST(FrameReader, ReadsRowsOfEveryPaddingRemainder) {
  TempDir dir;
  // Widths with remainders 0..3 on division by 4 carry that many padding bytes per row; 641
  // and 2047 also cross the reader's band of rows and its column loop at odd widths.
  const int32_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 641, 2047};
  for (int32_t width : kWidths) {
    SCOPED_TRACE(width);
    const Image image = randomDotImage(width, 37, static_cast<uint32_t>(width));
    PairPtr pair = freshPair();

    const FrameVerdict verdict = loadFrame(dir.writeBmp("f.bmp", image), *pair, Side::Right);

    ASSERT_TRUE(verdict.accepted()) << verdict.reason;
    EXPECT_EQ(width, pair->FrameWidth);
    EXPECT_EQ(37, pair->FrameHeight);
    EXPECT_EQ(0, mismatches(*pair, Side::Right, image));
  }
}

TEST(FrameReader, StoresBlueGreenRedOfTheBottomLeftPixelFirst) {
  TempDir dir;
  Image image(5, 2);
  image.at(0, 0) = {10, 20, 30};  // the first pixel in the file: bottom-left
  image.at(0, 1) = {40, 50, 60};  // second row: bytes 70..72 for a 5-wide frame (16-byte rows)
  std::vector<uint8_t> bytes = samples::encodeBmp(image);
  ASSERT_EQ(10, bytes[54]);
  ASSERT_EQ(40, bytes[70]);
  PairPtr pair = freshPair();

  loadFrame(dir.write("f.bmp", bytes), *pair, Side::Left);

  EXPECT_EQ(10, pair->LeftPixels[0][0][0]);
  EXPECT_EQ(20, pair->LeftPixels[0][0][1]);
  EXPECT_EQ(30, pair->LeftPixels[0][0][2]);
  EXPECT_EQ(40, pair->LeftPixels[0][1][0]);
  EXPECT_EQ(60, pair->LeftPixels[0][1][2]);
}

TEST(FrameReader, AcceptsTheLargestFrameUpToItsLastPixel) {
  TempDir dir;
  Image image(2048, 1536, {1, 2, 3});
  image.at(2047, 1535) = {200, 201, 202};
  PairPtr pair = freshPair();

  const FrameVerdict verdict = loadFrame(dir.writeBmp("max.bmp", image), *pair, Side::Left);

  ASSERT_TRUE(verdict.accepted()) << verdict.reason;
  EXPECT_EQ(2048, pair->FrameWidth);
  EXPECT_EQ(1536, pair->FrameHeight);
  EXPECT_EQ(202, pair->LeftPixels[2047][1535][2]);
  EXPECT_EQ(1, pair->LeftPixels[0][0][0]);
}

TEST(FrameReader, RefusesWidthOrHeightAboveTheLimitLeavingThePairAsItWas) {
  struct Case {
    int32_t width;
    int32_t height;
    LoadStatus status;
    const char* reason;
  } const kCases[] = {
      {2049, 10, LoadStatus::TooLarge, "too large: width 2049 above 2048"},
      {10, 1537, LoadStatus::TooLarge, "too large: height 1537 above 1536"},
      {0, 10, LoadStatus::Unsupported, "unsupported: width 0"},
      {-640, 10, LoadStatus::Unsupported, "unsupported: width -640"},
      {10, 0, LoadStatus::Unsupported, "unsupported: height 0"},
      {10, -480, LoadStatus::Unsupported, "unsupported: height -480 (top-down BMP)"},
  };
  TempDir dir;
  PairPtr pair = freshPair();
  pair->LeftPixels[0][0][0] = 77;
  pair->LeftPixels[2047][1535][2] = 78;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    BmpFields fields;
    fields.overrideWidth = fields.overrideHeight = true;
    fields.widthField = c.width;
    fields.heightField = c.height;

    const FrameVerdict verdict =
        loadFrame(dir.writeBmp("f.bmp", randomDotImage(10, 10), fields), *pair, Side::Left);

    EXPECT_EQ(c.status, verdict.status);
    EXPECT_EQ(c.reason, verdict.reason);
    EXPECT_EQ(320, pair->FrameWidth);
    EXPECT_EQ(240, pair->FrameHeight);
    EXPECT_EQ(77, pair->LeftPixels[0][0][0]);
    EXPECT_EQ(78, pair->LeftPixels[2047][1535][2]);
    EXPECT_EQ(0, pair->LeftPixels[1][0][0]);
  }
}

TEST(FrameReader, GivesMinusOneForEverySamplePastTheEndOfACutOffFile) {
  TempDir dir;
  const Image image = randomDotImage(6, 3);  // rows of 18 sample bytes + 2 padding bytes
  std::vector<uint8_t> bytes = samples::encodeBmp(image);
  bytes.resize(54 + 20 + 7);  // the whole bottom row, then the first 7 bytes of the second
  PairPtr pair = freshPair();

  const FrameVerdict verdict = loadFrame(dir.write("cut.bmp", bytes), *pair, Side::Left);

  ASSERT_TRUE(verdict.accepted()) << verdict.reason;
  EXPECT_EQ(image.at(5, 0).red, pair->LeftPixels[5][0][2]);
  EXPECT_EQ(image.at(2, 1).blue, pair->LeftPixels[2][1][0]);  // byte 6 of the row: the 7th
  EXPECT_EQ(-1, pair->LeftPixels[2][1][1]);
  EXPECT_EQ(-1, pair->LeftPixels[5][2][2]);
}

// The command-line tools read a frame into buffers of its own size: the engine's planes, or the
// pair's layout at the frame's own stride. Both must hold what the pair holds, at the sizes'
// edges and for a file cut off anywhere (header end, inside a pixel, in a row's padding).
TEST(FrameReader, FrameSizedTargetsHoldWhatThePairHolds) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    size_t keep;  // bytes of the file kept; 0: all
  } const kCases[] = {
      {"one pixel", 1, 1, 0},
      {"one pixel cut inside it", 1, 1, 54 + 2},
      {"three wide: three padding bytes", 3, 5, 0},
      {"two wide, cut in a row's padding", 2, 4, 54 + 8 + 6 + 1},
      {"odd width crossing bands, cut mid-row", 641, 37, 54 + 1924 * 20 + 1000},
      {"the largest frame", 2048, 1536, 0},
      {"the largest width, nothing past the header", 2047, 3, 54},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = samples::encodeBmp(randomDotImage(c.width, c.height, 9));
    if (c.keep != 0) bytes.resize(c.keep);
    const FrameVerdict verdict = judgeBmpHeader(bytes, FrameLimits{});
    ASSERT_TRUE(verdict.accepted()) << verdict.reason;
    PairPtr pair = freshPair();
    FramePlanes planes;
    FrameBuffer buffer;

    readBmpSamples(bytes, verdict, *pair, Side::Left);
    readBmpSamples(bytes, verdict, planes);
    readBmpSamples(bytes, verdict, buffer);

    ASSERT_EQ(c.width, planes.width());
    ASSERT_EQ(c.height, planes.height());
    ASSERT_EQ(c.width, buffer.width());
    ASSERT_EQ(c.height, buffer.height());
    int64_t wrong = 0;
    const SampleColumns columns = buffer.columns();
    for (int32_t x = 0; x < c.width; ++x) {
      for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t channel = 0; channel < kChannels; ++channel) {
          const int32_t want = pair->LeftPixels[x][y][channel];
          wrong += planes.row(channel, y)[x] != want;
          wrong += columns.at(x, y)[channel] != want;
        }
      }
    }
    EXPECT_EQ(0, wrong);
  }
}

TEST(FrameReader, RefusesANameThatCannotBeOpened) {
  TempDir dir;
  PairPtr pair = freshPair();

  const FrameVerdict verdict = loadFrame(dir.path("missing.bmp"), *pair, Side::Left);

  EXPECT_EQ(LoadStatus::Unreadable, verdict.status);
  EXPECT_EQ("cannot open " + dir.path("missing.bmp") + ": No such file or directory",
            verdict.reason);
  EXPECT_EQ(320, pair->FrameWidth);
}

TEST(FrameReader, WritesOnlyItsOwnSideAndSizeLeavingEarlierSamplesBeyondIt) {
  TempDir dir;
  const Image large = randomDotImage(640, 480, 1);
  const Image small = randomDotImage(320, 240, 2);
  PairPtr pair = freshPair();

  loadFrame(dir.writeBmp("large.bmp", large), *pair, Side::Left);
  loadFrame(dir.writeBmp("small.bmp", small), *pair, Side::Right);
  loadFrame(dir.writeBmp("small.bmp", small), *pair, Side::Left);

  EXPECT_EQ(320, pair->FrameWidth);
  EXPECT_EQ(240, pair->FrameHeight);
  EXPECT_EQ(0, mismatches(*pair, Side::Left, small));
  EXPECT_EQ(0, mismatches(*pair, Side::Right, small));
  // Outside 320 x 240 the left side still holds the larger frame.
  EXPECT_EQ(large.at(639, 479).red, pair->LeftPixels[639][479][2]);
  EXPECT_EQ(large.at(320, 0).blue, pair->LeftPixels[320][0][0]);
  EXPECT_EQ(large.at(0, 240).green, pair->LeftPixels[0][240][1]);
  EXPECT_EQ(0, pair->RightPixels[320][0][0]);
}

TEST(FrameReader, JudgingReadsNothingIntoThePair) {
  TempDir dir;
  PairPtr pair = freshPair();
  FrameFile file(dir.writeBmp("f.bmp", randomDotImage(16, 8)));

  const FrameVerdict verdict = file.judge(*pair);

  ASSERT_TRUE(verdict.accepted());
  EXPECT_EQ(16, verdict.width);
  EXPECT_EQ(8, verdict.height);
  EXPECT_EQ(320, pair->FrameWidth);
  EXPECT_EQ(0, pair->LeftPixels[0][0][0] | pair->RightPixels[0][0][0]);
}

}  // namespace
}  // namespace stereoprobe
