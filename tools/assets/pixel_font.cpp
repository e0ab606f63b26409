/*
 * Keeps the glyph bitmaps as rows of text in file-local constants and inks them onto a canvas. The
 * two lookups return references to those constants, so a caller neither copies nor frees a glyph,
 * and they throw std::out_of_range for a character the tables lack. drawGlyph passes each '#' to
 * Canvas::put, which turns top-down rows into the image's own order.
 */
#include "tools/assets/pixel_font.h"

#include <stdexcept>

namespace stereoprobe::assets {

namespace {

// Indexed by the digit itself, so the order of the entries matters. Rows within a glyph must be
// equally long: width() measures the first alone.
const Glyph kDigits[4] = {
    {{".###.",
      "#...#",
      "#...#",
      "#...#",
      "#...#",
      "#...#",
      ".###."}},
    {{"..#..",
      ".##..",
      "#.#..",
      "..#..",
      "..#..",
      "..#..",
      "#####"}},
    {{".###.",
      "#...#",
      "....#",
      "...#.",
      "..#..",
      ".#...",
      "#####"}},
    {{".###.",
      "#...#",
      "....#",
      "..##.",
      "....#",
      "#...#",
      ".###."}},
};

const Glyph kLetterS = {{".#######.",
                         "#########",
                         "##.....##",
                         "##.......",
                         "########.",
                         ".########",
                         ".......##",
                         "##.....##",
                         "#########",
                         ".#######."}};

const Glyph kLetterP = {{"########.",
                         "#########",
                         "##.....##",
                         "##.....##",
                         "#########",
                         "########.",
                         "##.......",
                         "##.......",
                         "##.......",
                         "##......."}};

}  // namespace

const Glyph& digitGlyph(int digit) {
  if (digit < 0 || digit > 3) throw std::out_of_range("the pixel font has the digits 0 to 3");
  return kDigits[digit];
}

const Glyph& iconLetterGlyph(char letter) {
  if (letter == 'S') return kLetterS;
  if (letter == 'P') return kLetterP;
  throw std::out_of_range("the icon font has the letters S and P");
}

// Canvas::put ignores pixels outside the picture, so a glyph that crosses an edge is clipped.
void drawGlyph(Canvas& canvas, const Glyph& glyph, int32_t left, int32_t top, Rgb ink) {
  for (int32_t row = 0; row < glyph.height(); ++row)
    for (int32_t col = 0; col < glyph.width(); ++col)
      if (glyph.rows[size_t(row)][size_t(col)] == '#') canvas.put(left + col, top + row, ink);
}

}  // namespace stereoprobe::assets
