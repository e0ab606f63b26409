#pragma once

#include "tools/assets/canvas.h"

#include <string_view>
#include <vector>

namespace stereoprobe::assets {

// A hand-made pixel glyph: rows from the top, '#' is ink and '.' is ground (left untouched).
struct Glyph {
  std::vector<std::string_view> rows;
  int32_t width() const { return rows.empty() ? 0 : int32_t(rows.front().size()); }
  int32_t height() const { return int32_t(rows.size()); }
};

// The digits 0 to 3 of the radius picture, 5 x 7 pixels with one-pixel strokes.
const Glyph& digitGlyph(int digit);

// The bold letters of the application icon, 9 x 10 pixels with two-pixel strokes: 'S' and 'P'.
const Glyph& iconLetterGlyph(char letter);

// Inks the glyph's '#' pixels with its top-left corner at (left, top) in canvas coordinates.
void drawGlyph(Canvas& canvas, const Glyph& glyph, int32_t left, int32_t top, Rgb ink);

}  // namespace stereoprobe::assets
