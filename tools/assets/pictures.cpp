#include "tools/assets/pictures.h"

#include "tools/assets/pixel_font.h"

#include <algorithm>
#include <cstdlib>

namespace stereoprobe::assets {

// ---------------------------------------------------------------------------------------------
// Sight. Rows and columns 0..16, centre (8, 8). The picture is symmetric under both mirrorings,
// so top-down and bottom-up numbering give the same pixels.
//
// Corner squares: a white hollow 3 x 3 square in each corner (rows and columns 1..3 and 13..15,
// so centred 6 pixels from the sight's centre in each direction) with a near-black centre pixel,
// and a one-pixel near-black edge along the two sides that face the sight's centre: the column
// and the row just inside the square, joined at their common corner pixel (an L of 3 + 3 + 1
// pixels). With that corner pixel, each diagonal runs from corner to corner alternating white
// and near-black: offsets 7, 5, 3, 1 white; 6, 4, 2, 0 near-black.
//
// Diagonal dots: white at offsets 1 and 3 from the centre, near-black at offset 2 and at the
// centre itself.
//
// Count: white 4 x 8 (square rims) + 4 x 2 (diagonal dots) = 40; near-black 4 x (1 + 7) (square
// centres and edges) + 4 (offset 2) + 1 (centre) = 37; black ground 289 - 77 = 212.
Image drawSight() {
  Canvas canvas(kSightSize, kSightSize, kSightGround);
  constexpr int32_t centre = 8;
  constexpr int32_t cornerOffset = 6;  // from the sight's centre to a corner square's centre

  for (int32_t sx : {-1, +1}) {
    for (int32_t sy : {-1, +1}) {
      const int32_t cx = centre + sx * cornerOffset;
      const int32_t cy = centre + sy * cornerOffset;
      // The hollow square: white rim, near-black centre.
      for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
          canvas.put(cx + dx, cy + dy, dx == 0 && dy == 0 ? kSightNearBlack : kSightWhite);
      // The near-black edge along the two sides facing the centre, and the pixel joining them.
      const int32_t edgeColumn = cx - 2 * sx;
      const int32_t edgeRow = cy - 2 * sy;
      for (int32_t d = -1; d <= 1; ++d) {
        canvas.put(edgeColumn, cy + d, kSightNearBlack);
        canvas.put(cx + d, edgeRow, kSightNearBlack);
      }
      canvas.put(edgeColumn, edgeRow, kSightNearBlack);
    }
  }

  canvas.put(centre, centre, kSightNearBlack);
  for (int32_t offset = 1; offset <= 3; ++offset) {
    const Rgb colour = offset == 2 ? kSightNearBlack : kSightWhite;
    for (int32_t sx : {-1, +1})
      for (int32_t sy : {-1, +1}) canvas.put(centre + sx * offset, centre + sy * offset, colour);
  }
  return canvas.image();
}

// ---------------------------------------------------------------------------------------------
// Zoom glyphs. Crisp pixel art, no anti-aliasing (a blended edge pixel would show as a pale halo
// on the grey button face, where the white ground is transparent). Shapes are tested at pixel
// centres (x + 0.5, row + 0.5), in integer arithmetic on doubled coordinates so that the
// pictures come out byte for byte the same on every compiler.
//
// The glass is a disc centred at (10, 10) (between pixels 9 and 10, so the plus and minus sit
// symmetrically): outer radius 8, a dark outline ring 1 pixel thick, a golden-orange rim 2
// pixels thick, a pale lens of radius 5. The handle leaves the glass at 45 degrees towards the
// lower right: a blue band three diagonals wide with a dark one-pixel outline, reaching to the
// corner of the glyph.
// The sign is a bar 8 x 2 (plus: and its vertical twin 2 x 8) centred in the lens.
Image drawZoomGlyph(ZoomSign sign) {
  Canvas canvas(kGlyphSize, kGlyphSize, kGlyphGround);
  constexpr int32_t centre = 10;
  constexpr int32_t outerRadius = 8;
  constexpr int32_t rimRadius = 7;
  constexpr int32_t lensRadius = 5;
  // Squared distance of a pixel centre from the glass's centre, times 4.
  const auto distance2x4 = [](int32_t x, int32_t row) {
    const int32_t dx = 2 * x + 1 - 2 * centre;
    const int32_t dy = 2 * row + 1 - 2 * centre;
    return dx * dx + dy * dy;
  };
  const auto within = [&](int32_t x, int32_t row, int32_t radius) {
    return distance2x4(x, row) < 4 * radius * radius;
  };

  // Handle first; the glass is drawn over its inner end. The handle is the band of the three
  // diagonals |x - row| <= 1 from the glass's centre to `handleEnd` (x + row counts the steps
  // along it); its outline is every other pixel with a handle pixel above, below, left or right.
  constexpr int32_t handleEnd = 42;
  const auto inHandle = [&](int32_t x, int32_t row) {
    return std::abs(x - row) <= 1 && x + row >= 2 * centre && x + row <= handleEnd;
  };
  for (int32_t row = 0; row < kGlyphSize; ++row) {
    for (int32_t x = 0; x < kGlyphSize; ++x) {
      if (inHandle(x, row))
        canvas.put(x, row, kGlyphHandle);
      else if (inHandle(x - 1, row) || inHandle(x + 1, row) || inHandle(x, row - 1) ||
               inHandle(x, row + 1))
        canvas.put(x, row, kGlyphHandleOutline);
    }
  }

  for (int32_t row = 0; row < kGlyphSize; ++row) {
    for (int32_t x = 0; x < kGlyphSize; ++x) {
      if (!within(x, row, outerRadius)) continue;
      canvas.put(x, row,
                 !within(x, row, rimRadius)    ? kGlyphRimOutline
                 : !within(x, row, lensRadius) ? kGlyphRim
                                               : kGlyphLens);
    }
  }

  // The sign: pixels 6..13 along, 9..10 across (the lens centre lies between 9 and 10).
  canvas.fillRect(6, 9, 8, 2, kGlyphSign);
  if (sign == ZoomSign::Plus) canvas.fillRect(9, 6, 2, 8, kGlyphSign);
  return canvas.image();
}

// ---------------------------------------------------------------------------------------------
// Radius picture. Along each axis: a line, three cells of 13, the centre cell of 14, three cells
// of 13, with a line between each two and at both ends: 8 + 6 x 13 + 14 = 100. Lines at 0, 14,
// 28, 42, 57, 71, 85, 99; symmetric about the middle.
namespace {

constexpr int32_t kCells = 7;
constexpr int32_t kCentreCell = 3;

int32_t cellWidth(int32_t cell) { return cell == kCentreCell ? 14 : 13; }

}  // namespace

int32_t radiusGridLine(int32_t i) {
  int32_t position = 0;
  for (int32_t cell = 0; cell < i; ++cell) position += 1 + cellWidth(cell);
  return position;
}

Image drawRadius() {
  Canvas canvas(kRadiusSize, kRadiusSize, kRadiusGridLine);  // the ground shows as the lines
  for (int32_t column = 0; column < kCells; ++column) {
    for (int32_t row = 0; row < kCells; ++row) {
      const int32_t ring = std::max(std::abs(column - kCentreCell), std::abs(row - kCentreCell));
      const int32_t left = radiusGridLine(column) + 1;
      const int32_t top = radiusGridLine(row) + 1;
      const int32_t w = cellWidth(column);
      const int32_t h = cellWidth(row);
      canvas.fillRect(left, top, w, h, kRingColours[ring]);
      // The ring's digit stands in its cell on the diagonal up and to the right of the centre:
      // `ring` columns to the right of the centre and `ring` rows above it.
      if (column == kCentreCell + ring && row == kCentreCell - ring) {
        const Glyph& digit = digitGlyph(ring);
        // Centred; in the 14-pixel centre cell the extra pixel goes to the right and below.
        drawGlyph(canvas, digit, left + (w - digit.width()) / 2, top + (h - digit.height()) / 2,
                  kRadiusInk);
      }
    }
  }
  return canvas.image();
}

// ---------------------------------------------------------------------------------------------
// Application icon: stereo glasses (left lens red, right lens cyan, as anaglyph glasses) above
// the bold hand-drawn letters "SP" (StereoProbe), on white.
namespace {

constexpr Rgb kIconFrame = rgb(48, 48, 56);
constexpr Rgb kIconLeftLens = rgb(226, 54, 54);
constexpr Rgb kIconRightLens = rgb(40, 190, 220);
constexpr Rgb kIconLetters = rgb(24, 44, 112);

// A lens: a frame outline 1 pixel thick around a 12 x 9 box with its four corners cut, filled
// with the lens colour.
void drawLens(Canvas& canvas, int32_t left, int32_t top, Rgb lens) {
  constexpr int32_t w = 12;
  constexpr int32_t h = 9;
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      const bool cornerCut = (row == 0 || row == h - 1) && (col == 0 || col == w - 1);
      if (cornerCut) continue;
      const bool outline = row == 0 || row == h - 1 || col == 0 || col == w - 1 ||
                           ((row == 1 || row == h - 2) && (col == 1 || col == w - 2));
      canvas.put(left + col, top + row, outline ? kIconFrame : lens);
    }
  }
}

}  // namespace

Image drawIcon() {
  Canvas canvas(kIconSize, kIconSize, kIconGround);
  // Glasses: two lenses with a 2-pixel gap joined by a bridge, temples at the outer top corners.
  constexpr int32_t glassesTop = 4;
  drawLens(canvas, 3, glassesTop, kIconLeftLens);
  drawLens(canvas, 17, glassesTop, kIconRightLens);
  canvas.fillRect(15, glassesTop + 2, 2, 1, kIconFrame);  // bridge
  canvas.fillRect(1, glassesTop + 1, 2, 1, kIconFrame);   // left temple
  canvas.fillRect(29, glassesTop + 1, 2, 1, kIconFrame);  // right temple

  // Letters: two 9 x 10 glyphs with a 2-pixel gap, centred across (6 + 9 + 2 + 9 + 6 = 32).
  constexpr int32_t lettersTop = 18;
  drawGlyph(canvas, iconLetterGlyph('S'), 6, lettersTop, kIconLetters);
  drawGlyph(canvas, iconLetterGlyph('P'), 17, lettersTop, kIconLetters);
  return canvas.image();
}

std::vector<Picture> drawAllPictures() {
  return {
      {"sight.bmp", drawSight()},
      {"zoom_in.bmp", drawZoomGlyph(ZoomSign::Plus)},
      {"zoom_out.bmp", drawZoomGlyph(ZoomSign::Minus)},
      {"radius.bmp", drawRadius()},
      {"icon.bmp", drawIcon()},
  };
}

}  // namespace stereoprobe::assets
