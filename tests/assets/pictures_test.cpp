#include "tools/assets/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace stereoprobe::assets {
namespace {

// Pixels as one reads the picture: row 0 at the top (Image keeps y = 0 at the bottom).
Rgb pixel(const Image& image, int32_t x, int32_t row) {
  return image.at(x, image.height() - 1 - row);
}

Rgb bottomLeft(const Image& image) { return image.at(0, 0); }

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ----- Sight ---------------------------------------------------------------------------------

// The sight as it should look, row by row from the top: '.' pure black (transparent),
// '#' white, 'o' near-black (2, 2, 2).
const char* const kSightRows[kSightSize] = {
    ".................",  //
    ".###o.......o###.",  //
    ".#o#o.......o#o#.",  //
    ".###o.......o###.",  //
    ".oooo.......oooo.",  //
    ".....#.....#.....",  //
    "......o...o......",  //
    ".......#.#.......",  //
    "........o........",  //
    ".......#.#.......",  //
    "......o...o......",  //
    ".....#.....#.....",  //
    ".oooo.......oooo.",  //
    ".###o.......o###.",  //
    ".#o#o.......o#o#.",  //
    ".###o.......o###.",  //
    ".................",  //
};

Rgb sightColour(char c) {
  return c == '#' ? kSightWhite : c == 'o' ? kSightNearBlack : kSightGround;
}

TEST(Sight, IsSeventeenSquareWithPureBlackTransparentGround) {
  const Image sight = drawSight();
  ASSERT_EQ(sight.width(), 17);
  ASSERT_EQ(sight.height(), 17);
  EXPECT_EQ(bottomLeft(sight), rgb(0, 0, 0));
  // The outlines are drawn near-black, one step off the transparent colour in every channel.
  EXPECT_EQ(sight.at(8, 8), rgb(2, 2, 2));
  EXPECT_NE(sight.at(8, 8), bottomLeft(sight));
}

TEST(Sight, MatchesItsPictureRowByRow) {
  const Image sight = drawSight();
  for (int32_t row = 0; row < kSightSize; ++row)
    for (int32_t x = 0; x < kSightSize; ++x)
      EXPECT_EQ(pixel(sight, x, row), sightColour(kSightRows[row][x])) << "x " << x << " row " << row;
}

TEST(Sight, HasOnlyBlackWhiteAndNearBlackInTheDerivedCounts) {
  const Image sight = drawSight();
  int white = 0, nearBlack = 0, black = 0;
  for (int32_t y = 0; y < kSightSize; ++y) {
    for (int32_t x = 0; x < kSightSize; ++x) {
      const Rgb p = sight.at(x, y);
      if (p == rgb(255, 255, 255)) ++white;
      else if (p == rgb(2, 2, 2)) ++nearBlack;
      else if (p == rgb(0, 0, 0)) ++black;
      else ADD_FAILURE() << "unexpected colour at " << x << ", " << y;
    }
  }
  // White: 4 square rims of 8 + diagonal dots at offsets 1 and 3 (8).
  EXPECT_EQ(white, 40);
  // Near-black: 4 x (square centre + edge of 3 + 3 + joining pixel) + 4 at offset 2 + centre.
  EXPECT_EQ(nearBlack, 37);
  EXPECT_EQ(black, 17 * 17 - 77);
}

TEST(Sight, IsSymmetricUnderBothMirroringsAndCentredOnANearBlackPixel) {
  const Image sight = drawSight();
  for (int32_t y = 0; y < kSightSize; ++y) {
    for (int32_t x = 0; x < kSightSize; ++x) {
      EXPECT_EQ(sight.at(x, y), sight.at(16 - x, y)) << x << ", " << y;
      EXPECT_EQ(sight.at(x, y), sight.at(x, 16 - y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(sight.at(8, 8), kSightNearBlack);
  // Nothing on the centre row and column but the centre; the outer border is all ground.
  for (int32_t i = 0; i < kSightSize; ++i) {
    if (i != 8) {
      EXPECT_EQ(sight.at(i, 8), kSightGround) << i;
      EXPECT_EQ(sight.at(8, i), kSightGround) << i;
    }
    EXPECT_EQ(sight.at(i, 0), kSightGround);
    EXPECT_EQ(sight.at(0, i), kSightGround);
  }
}

TEST(Sight, DiagonalsAlternateWhiteAndNearBlackFromCornerToCorner) {
  const Image sight = drawSight();
  for (int32_t offset = -7; offset <= 7; ++offset) {
    const Rgb expected = offset % 2 == 0 ? kSightNearBlack : kSightWhite;
    EXPECT_EQ(sight.at(8 + offset, 8 + offset), expected) << offset;
    EXPECT_EQ(sight.at(8 + offset, 8 - offset), expected) << offset;
  }
}

// ----- Zoom glyphs ---------------------------------------------------------------------------

bool isWhite(Rgb p) { return p == rgb(255, 255, 255); }

TEST(ZoomGlyphs, AreTwentyFourSquareOnAWhiteTransparentGround) {
  for (ZoomSign sign : {ZoomSign::Plus, ZoomSign::Minus}) {
    const Image glyph = drawZoomGlyph(sign);
    ASSERT_EQ(glyph.width(), 24);
    ASSERT_EQ(glyph.height(), 24);
    EXPECT_TRUE(isWhite(bottomLeft(glyph)));
    EXPECT_TRUE(isWhite(pixel(glyph, 0, 0)));
    EXPECT_TRUE(isWhite(pixel(glyph, 23, 0)));
  }
}

TEST(ZoomGlyphs, GlassHasAGoldenOrangeRimAPaleLensAndABlueHandleToTheLowerRight) {
  for (ZoomSign sign : {ZoomSign::Plus, ZoomSign::Minus}) {
    const Image glyph = drawZoomGlyph(sign);
    // No pixel inside the glass is the transparent white.
    for (int32_t row = 0; row < 24; ++row) {
      for (int32_t x = 0; x < 24; ++x) {
        if ((x + 0.5 - 10) * (x + 0.5 - 10) + (row + 0.5 - 10) * (row + 0.5 - 10) < 8 * 8) {
          EXPECT_FALSE(isWhite(pixel(glyph, x, row))) << x << ", " << row;
        }
      }
    }
    // Rim (left of the lens, on the centre row): golden orange, red > green > blue.
    const Rgb rim = pixel(glyph, 4, 9);
    EXPECT_EQ(rim, kGlyphRim);
    EXPECT_GT(rim.red, rim.green);
    EXPECT_GT(rim.green, rim.blue);
    // Lens (off the sign): pale, every channel light.
    const Rgb lens = pixel(glyph, 7, 6);
    EXPECT_EQ(lens, kGlyphLens);
    EXPECT_GE(std::min({lens.red, lens.green, lens.blue}), 200);
    // Handle: blue, on the diagonal towards the lower right.
    const Rgb handle = pixel(glyph, 20, 20);
    EXPECT_EQ(handle, kGlyphHandle);
    EXPECT_GT(handle.blue, handle.red);
    EXPECT_GT(handle.blue, handle.green);
    EXPECT_TRUE(isWhite(pixel(glyph, 20, 3)));  // nothing up right
    EXPECT_TRUE(isWhite(pixel(glyph, 3, 20)));  // nothing down left
  }
}

TEST(ZoomGlyphs, PlusAndMinusDifferOnlyInTheVerticalBarOfThePlus) {
  const Image in = drawZoomGlyph(ZoomSign::Plus);
  const Image out = drawZoomGlyph(ZoomSign::Minus);
  for (int32_t row = 0; row < 24; ++row) {
    for (int32_t x = 0; x < 24; ++x) {
      const bool horizontalBar = x >= 6 && x <= 13 && row >= 9 && row <= 10;
      const bool verticalBar = x >= 9 && x <= 10 && row >= 6 && row <= 13;
      if (horizontalBar || verticalBar) {
        EXPECT_EQ(pixel(in, x, row), kGlyphSign) << x << ", " << row;
      }
      if (horizontalBar) {
        EXPECT_EQ(pixel(out, x, row), kGlyphSign) << x << ", " << row;
      } else if (verticalBar) {
        EXPECT_EQ(pixel(out, x, row), kGlyphLens) << x << ", " << row;
      } else {
        EXPECT_EQ(pixel(in, x, row), pixel(out, x, row)) << x << ", " << row;
      }
    }
  }
  EXPECT_GT(kGlyphSign.blue, 2 * std::max(kGlyphSign.red, kGlyphSign.green));
}

// ----- Radius picture ------------------------------------------------------------------------

const int32_t kLines[8] = {0, 14, 28, 42, 57, 71, 85, 99};

bool isGridLine(int32_t i) { return std::find(std::begin(kLines), std::end(kLines), i) != std::end(kLines); }

TEST(Radius, HasGridLinesAtTheEightExpectedPositions) {
  const Image radius = drawRadius();
  ASSERT_EQ(radius.width(), 100);
  ASSERT_EQ(radius.height(), 100);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(radiusGridLine(i), kLines[i]);
  // Columns and rows 0..99: a grid line is grid-coloured over its whole length; no other
  // column or row is.
  for (int32_t i = 0; i < 100; ++i) {
    int gridColumn = 0, gridRow = 0;
    for (int32_t j = 0; j < 100; ++j) {
      gridColumn += pixel(radius, i, j) == kRadiusGridLine;
      gridRow += pixel(radius, j, i) == kRadiusGridLine;
    }
    EXPECT_EQ(gridColumn == 100, isGridLine(i)) << "column " << i;
    EXPECT_EQ(gridRow == 100, isGridLine(i)) << "row " << i;
  }
}

TEST(Radius, CentreCellIsFourteenWideOthersThirteen) {
  const Image radius = drawRadius();
  // Across the centre row and down the centre column the cell runs 43..56.
  for (int32_t i = 42; i <= 57; ++i) {
    const Rgb expected = i == 42 || i == 57 ? kRadiusGridLine : kRingColours[0];
    EXPECT_EQ(pixel(radius, i, 45), expected) << i;
    EXPECT_EQ(pixel(radius, 45, i), expected) << i;
  }
  // Along the top row and the left column of the drawn picture, the runs between grid pixels.
  std::vector<int32_t> across, down;
  int32_t runAcross = 0, runDown = 0;
  for (int32_t i = 1; i < 100; ++i) {
    if (pixel(radius, i, 1) == kRadiusGridLine) {
      across.push_back(runAcross);
      runAcross = 0;
    } else {
      ++runAcross;
    }
    if (pixel(radius, 1, i) == kRadiusGridLine) {
      down.push_back(runDown);
      runDown = 0;
    } else {
      ++runDown;
    }
  }
  const std::vector<int32_t> kCells = {13, 13, 13, 14, 13, 13, 13};
  EXPECT_EQ(kCells, across);
  EXPECT_EQ(kCells, down);
}

TEST(Radius, CellsAreColouredAsConcentricRings) {
  const Image radius = drawRadius();
  // Sample each cell away from any digit (its bottom-left inner corner).
  for (int32_t column = 0; column < 7; ++column) {
    for (int32_t row = 0; row < 7; ++row) {
      const int32_t ring = std::max(std::abs(column - 3), std::abs(row - 3));
      EXPECT_EQ(pixel(radius, kLines[column] + 1, kLines[row + 1] - 1), kRingColours[ring])
          << column << ", " << row;
    }
  }
  // Light cyan, light beige, light lilac, light green; all light, all distinct, the grid darker.
  const auto [cyan, beige, lilac, green] =
      std::tuple(kRingColours[0], kRingColours[1], kRingColours[2], kRingColours[3]);
  EXPECT_TRUE(cyan.blue > cyan.red && cyan.green > cyan.red);
  EXPECT_TRUE(beige.red > beige.green && beige.green > beige.blue);
  EXPECT_TRUE(lilac.blue > lilac.green && lilac.red > lilac.green);
  EXPECT_TRUE(green.green > green.red && green.green > green.blue);
  std::set<std::tuple<int, int, int>> distinct;
  for (const Rgb& c : kRingColours) {
    EXPECT_GE(std::min({c.red, c.green, c.blue}), 180);
    EXPECT_GT(std::min({c.red, c.green, c.blue}),
              std::max({kRadiusGridLine.red, kRadiusGridLine.green, kRadiusGridLine.blue}));
    distinct.insert({c.red, c.green, c.blue});
  }
  EXPECT_EQ(distinct.size(), 4u);
}

TEST(Radius, EachDigitStandsInItsRingsCellUpAndRightOfTheCentre) {
  const Image radius = drawRadius();
  // Ink pixels per cell; cell (column, row) counted from the top-left.
  for (int32_t column = 0; column < 7; ++column) {
    for (int32_t row = 0; row < 7; ++row) {
      int ink = 0;
      for (int32_t x = kLines[column] + 1; x < kLines[column + 1]; ++x)
        for (int32_t r = kLines[row] + 1; r < kLines[row + 1]; ++r)
          ink += pixel(radius, x, r) == kRadiusInk;
      const int32_t ring = column - 3;
      const bool digitCell = ring >= 0 && row == 3 - ring;
      EXPECT_EQ(ink > 0, digitCell) << column << ", " << row;
    }
  }
  // Digit 1 (ring 1, cell columns 58..70, rows 29..41): the 5 x 7 glyph centred in the cell,
  // columns 62..66 and rows 32..38, its base a 5-pixel bar, its stem in the middle column.
  for (int32_t x = 62; x <= 66; ++x) EXPECT_EQ(pixel(radius, x, 38), kRadiusInk) << x;
  for (int32_t r = 32; r <= 38; ++r) EXPECT_EQ(pixel(radius, 64, r), kRadiusInk) << r;
  EXPECT_NE(pixel(radius, 61, 38), kRadiusInk);
  EXPECT_NE(pixel(radius, 67, 38), kRadiusInk);
}

// ----- Icon ----------------------------------------------------------------------------------

TEST(Icon, IsThirtyTwoSquareWithLetteringOnWhite) {
  const Image icon = drawIcon();
  ASSERT_EQ(icon.width(), 32);
  ASSERT_EQ(icon.height(), 32);
  EXPECT_TRUE(isWhite(bottomLeft(icon)));
  for (int32_t i = 0; i < 32; ++i) {  // a white margin all round
    EXPECT_TRUE(isWhite(pixel(icon, i, 0)));
    EXPECT_TRUE(isWhite(pixel(icon, i, 31)));
    EXPECT_TRUE(isWhite(pixel(icon, 0, i)));
    EXPECT_TRUE(isWhite(pixel(icon, 31, i)));
  }
  int inked = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) inked += !isWhite(icon.at(x, y));
  EXPECT_GT(inked, 150);
}

// ----- The committed files -------------------------------------------------------------------

TEST(CommittedAssets, AreByteIdenticalToWhatTheDrawingCodeDrawsNow) {
  const auto pictures = drawAllPictures();
  ASSERT_EQ(pictures.size(), 5u);
  for (const auto& picture : pictures) {
    const auto committed = readFile(std::filesystem::path(STEREOPROBE_ASSETS_DIR) / picture.fileName);
    const auto drawn = samples::encodeBmp(picture.image);
    EXPECT_EQ(committed, drawn) << "assets/" << picture.fileName
                                << " is stale: redraw with stereoprobe-draw-assets assets";
    ASSERT_GE(drawn.size(), 54u);
    EXPECT_EQ(drawn[28], 24);  // 24 bits per pixel
    EXPECT_EQ(drawn[14], 40);  // 40-byte info header
    EXPECT_EQ(drawn[10], 54);  // pixel rows from byte 54
  }
}

TEST(CommittedAssets, NamesAreTheFiveExpectedOnes) {
  std::vector<std::string> names;
  for (const auto& picture : drawAllPictures()) names.push_back(picture.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"sight.bmp", "zoom_in.bmp", "zoom_out.bmp",
                                             "radius.bmp", "icon.bmp"}));
}

TEST(DrawAssetsProgram, WritesTheFiveFilesIntoTheGivenFolder) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("stereoprobe-draw-assets-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      std::string("\"") + STEREOPROBE_DRAW_ASSETS + "\" \"" + dir.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const auto& picture : drawAllPictures())
    EXPECT_EQ(readFile(dir / picture.fileName), samples::encodeBmp(picture.image))
        << picture.fileName;
  std::filesystem::remove_all(dir);
  // Without a folder it prints its usage and fails.
  EXPECT_NE(std::system((std::string("\"") + STEREOPROBE_DRAW_ASSETS + "\" 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace stereoprobe::assets
