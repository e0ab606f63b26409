#pragma once

// The pictures of the main window: the sight, the zoom-in and zoom-out glyphs, the radius
// picture and the application icon. Each is drawn by a stated rule; stereoprobe-draw-assets
// writes them as the 24-bit BMP files in assets/.

#include "tools/assets/canvas.h"

#include <string>
#include <vector>

namespace stereoprobe::assets {

// Sight: 17 x 17, pure black ground (the transparent colour), white marks, near-black outlines.
constexpr int32_t kSightSize = 17;
constexpr Rgb kSightGround = rgb(0, 0, 0);
constexpr Rgb kSightWhite = rgb(255, 255, 255);
constexpr Rgb kSightNearBlack = rgb(2, 2, 2);
Image drawSight();

// Zoom glyphs: 24 x 24 on a white ground (the button's transparent colour).
constexpr int32_t kGlyphSize = 24;
constexpr Rgb kGlyphGround = rgb(255, 255, 255);
constexpr Rgb kGlyphRimOutline = rgb(150, 90, 0);
constexpr Rgb kGlyphRim = rgb(240, 168, 24);  // golden orange
constexpr Rgb kGlyphLens = rgb(214, 234, 250);  // pale; never the white ground
constexpr Rgb kGlyphHandle = rgb(40, 90, 210);
constexpr Rgb kGlyphHandleOutline = rgb(16, 40, 120);
constexpr Rgb kGlyphSign = rgb(0, 64, 200);
enum class ZoomSign { Plus, Minus };
Image drawZoomGlyph(ZoomSign sign);

// Radius picture: 100 x 100, a 7 x 7 grid of cells 13 pixels wide (the centre column and row
// 14) between one-pixel grid lines, coloured as rings 0 to 3 around the centre cell.
constexpr int32_t kRadiusSize = 100;
constexpr Rgb kRadiusGridLine = rgb(96, 96, 96);
constexpr Rgb kRadiusInk = rgb(0, 0, 0);
constexpr Rgb kRingColours[4] = {
    rgb(190, 240, 250),  // ring 0, the centre cell: light cyan
    rgb(242, 228, 196),  // ring 1: light beige
    rgb(222, 204, 244),  // ring 2: light lilac
    rgb(198, 238, 190),  // ring 3: light green
};
// Where grid line i (0..7) lies, counted from the left edge (columns) or the top edge (rows).
int32_t radiusGridLine(int32_t i);
Image drawRadius();

// Application icon: 32 x 32 on white, a pair of red/cyan stereo glasses over the letters "SP".
constexpr int32_t kIconSize = 32;
constexpr Rgb kIconGround = rgb(255, 255, 255);
Image drawIcon();

struct Picture {
  std::string fileName;  // the name in assets/
  Image image;
};
// All five pictures, in the order sight, zoom_in, zoom_out, radius, icon.
std::vector<Picture> drawAllPictures();

}  // namespace stereoprobe::assets
