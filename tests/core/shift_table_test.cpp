/*
 * Checks the 7 by 7 table of matching costs that compareNeighbourhoods works out for a left and a
 * right aim. A cell compares the left window with the right window moved column - 3 to the right
 * and 3 - line up, so [3][3] is the unshifted comparison. A pair of pixels with either one outside
 * its frame costs 768. The tests make a pair with pairOfSize, fill it from random-dot images where
 * content matters, and compare cells with worked values or with referenceCell.
 */
#include "core/shift_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/reference_table.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe {
namespace {

// initialisePair sets the start-up size of 320 by 240, so the wanted size has to be written after
// it. Samples stay 0 until fill is called.
PairPtr pairOfSize(int32_t width, int32_t height) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  pair->FrameWidth = width;
  pair->FrameHeight = height;
  return pair;
}

// Channels are stored blue, green, red, and image coordinates serve unchanged as sample indices
// from 0. Nothing here checks bounds, so the image must fit the 2048 by 1536 sample array.
void fill(FrameSamples& samples, const samples::Image& image) {
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      samples[x][y] = {image.at(x, y).blue, image.at(x, y).green, image.at(x, y).red};
    }
  }
}


TEST(ShiftTable, TopLeftAimOnUniformFramesAtRadiusZero) {
  PairPtr pair = pairOfSize(320, 240);  // all samples 0: every inside pair costs 0

  const ShiftTable table = compareNeighbourhoods(*pair, {1, 240}, {1, 240}, 0);

  const char* const kExpected =
      "768\t768\t768\t768\t768\t768\t768\t\r\n"
      "768\t768\t768\t768\t768\t768\t768\t\r\n"
      "768\t768\t768\t768\t768\t768\t768\t\r\n"
      "768\t768\t768\t0\t0\t0\t0\t\r\n"
      "768\t768\t768\t0\t0\t0\t0\t\r\n"
      "768\t768\t768\t0\t0\t0\t0\t\r\n"
      "768\t768\t768\t0\t0\t0\t0\t\r\n";
  EXPECT_EQ(kExpected, shiftTableText(table));
}

TEST(ShiftTable, TopLeftAimOnUniformFramesAtRadiusOne) {
  PairPtr pair = pairOfSize(320, 240);

  const ShiftTable table = compareNeighbourhoods(*pair, {1, 240}, {1, 240}, 1);

  // At the corner only 2 by 2 of the 3 by 3 window lies inside, hence 5 * 768 = 3840. Cell [0][0]
  // moves the right window three left and three up, wholly out of the frame: 9 * 768 = 6912.
  EXPECT_EQ(3840, table[3][3]);  // five of the nine pairs have a pixel outside
  EXPECT_EQ(6912, table[0][0]);  // all nine
}

TEST(ShiftTable, FindsTheShiftBetweenTheFrames) {
  struct Case {
    const char* what;
    int32_t shiftX;  // right frame = left frame moved this far right
    int32_t shiftY;  // and this far up
    int line;
    int column;
  } const kCases[] = {
      {"identical frames", 0, 0, 3, 3},
      {"two right, one up", 2, 1, 2, 5},
      {"three left, three down", -3, -3, 6, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    samples::RandomDotLayout layout{.width = 64, .height = 48, .seed = 3,
                                .backgroundShiftX = c.shiftX, .backgroundShiftY = c.shiftY,
                                .squareSize = 0};
    const samples::StereoImages images = samples::randomDotPair(layout);
    PairPtr pair = pairOfSize(64, 48);
    fill(pair->LeftPixels, images.left);
    fill(pair->RightPixels, images.right);

    // Radius 4 plus a shift of 3 reaches 7 pixels from the aim, x 23..37 and y 13..27. That stays
    // inside the 64 by 48 frame, so no outside cost can hide the match.
    const ShiftTable table = compareNeighbourhoods(*pair, {30, 20}, {30, 20}, 4);

    for (int line = 0; line < kTableSide; ++line) {
      for (int column = 0; column < kTableSide; ++column) {
        const bool best = line == c.line && column == c.column;
        EXPECT_EQ(best, table[line][column] == 0) << "line " << line << " column " << column;
      }
    }
  }
}

TEST(ShiftTable, EveryCellIsTheFullOutsideCostWhenAWindowLiesWhollyOutside) {
  // Radius 10 compares 21 * 21 = 441 pairs, and 441 * 768 = 338688. The INT32 extremes are there
  // because adding a shift or radius to them directly would overflow a signed 32-bit value.
  struct Case {
    FramePoint left;
    FramePoint right;
    int32_t radius;
    int32_t cell;
  } const kCases[] = {
      {{1000, 1}, {1, 1}, 10, 338688},  // left aim beyond a smaller frame loaded later
      {{5, 5}, {-40, 5}, 10, 338688},
      {{5, 5}, {5, 260}, 0, 768},
      {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, 3, 49 * 768},
  };
  PairPtr pair = pairOfSize(320, 240);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "left " << c.left.x << "," << c.left.y);
    const ShiftTable table = compareNeighbourhoods(*pair, c.left, c.right, c.radius);
    for (const auto& line : table) {
      for (int32_t cell : line) EXPECT_EQ(c.cell, cell);
    }
  }
}

TEST(ShiftTable, MatchesThePixelByPixelRuleNearEdgesAndOnCutOffSamples) {
  const samples::StereoImages images = samples::randomDotPair({.width = 40, .height = 30});
  PairPtr pair = pairOfSize(40, 30);
  fill(pair->LeftPixels, images.left);
  fill(pair->RightPixels, images.right);
  // Sample indices start at 0 and aims at 1, so this pixel lies under the aim {11, 11}, and
  // LeftPixels[39][0] is the bottom-right pixel {40, 1}.
  pair->RightPixels[10][10] = {-1, -1, -1};  // a cut-off file stores -1
  pair->LeftPixels[39][0] = {-1, 255, -1};
  const FramePoint kAims[] = {{1, 1}, {40, 30}, {0, 0}, {41, 31}, {11, 11}, {38, 3}, {-8, 15},
                              {20, 36}};
  // Eight left aims, eight right aims and four radii make 256 tables of 49 cells. ASSERT_EQ ends
  // the test at the first mismatch, which would otherwise be repeated for up to 12544 cells.
  for (const FramePoint left : kAims) {
    for (const FramePoint right : kAims) {
      for (const int32_t radius : {0, 1, 4, 10}) {
        const ShiftTable table = compareNeighbourhoods(*pair, left, right, radius);
        for (int line = 0; line < kTableSide; ++line) {
          for (int column = 0; column < kTableSide; ++column) {
            ASSERT_EQ(testing::referenceCell(*pair, left, right, radius, column - 3, 3 - line),
                      table[line][column])
                << "left " << left.x << "," << left.y << " right " << right.x << ","
                << right.y << " r " << radius << " line " << line << " column " << column;
          }
        }
      }
    }
  }
}

TEST(ShiftTable, BringsATypedRadiusOutsideZeroToTenToTheNearerLimit) {
  const samples::StereoImages images = samples::randomDotPair({.width = 64, .height = 48});
  PairPtr pair = pairOfSize(64, 48);
  fill(pair->LeftPixels, images.left);
  fill(pair->RightPixels, images.right);
  const FramePoint aim{32, 24};

  EXPECT_EQ(compareNeighbourhoods(*pair, aim, aim, 10),
            compareNeighbourhoods(*pair, aim, aim, 11));
  EXPECT_EQ(compareNeighbourhoods(*pair, aim, aim, 10),
            compareNeighbourhoods(*pair, aim, aim, INT32_MAX));
  EXPECT_EQ(compareNeighbourhoods(*pair, aim, aim, 0),
            compareNeighbourhoods(*pair, aim, aim, -5));
  // Without this line the equalities above would also hold for a function that ignored its radius.
  EXPECT_NE(compareNeighbourhoods(*pair, aim, aim, 0),
            compareNeighbourhoods(*pair, aim, aim, 10));
}

}  // namespace
}  // namespace stereoprobe
