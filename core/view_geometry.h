#pragma once

#include <cstdint>
#include <limits>

namespace stereoprobe {

// Every formula of the views is evaluated with a 64-bit significand, rounding to nearest, in
// the order its parentheses give. On x86-64 that is long double; elsewhere the figures would
// differ in the last pixel, so the build refuses such a target instead.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "view geometry needs an 80-bit long double (64-bit significand)");

// The only conversion to an integer: truncation toward zero (so -0.7 gives 0, not -1).
// Values beyond 32 bits saturate; no view produces them, but a hostile input must not be UB.
int32_t truncToInt32(Extended value);

// Frame coordinates: X from 1 at the left column, Y from 1 at the BOTTOM row.
struct FramePoint {
  int32_t x;
  int32_t y;
  friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

struct PixelSize {
  int32_t width;
  int32_t height;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Scroll positions of a view, in screen pixels, before the scroll box clamps them.
struct ScrollPositions {
  int32_t horizontal;
  int32_t vertical;
  friend bool operator==(const ScrollPositions&, const ScrollPositions&) = default;
};

// Top-left corner of the 17 x 17 sight in box coordinates (the scrolled view's client area).
struct BoxPoint {
  int32_t left;
  int32_t top;
  friend bool operator==(const BoxPoint&, const BoxPoint&) = default;
};

// The display scale a side gets when a frame is loaded: 640.001 / width rounded to single
// precision, so that every width 1..2048 shows exactly 640 screen pixels wide.
float loadScale(int32_t frameWidth);

// The frame pixel under image point (px, py) of a view at `scale`:
// X = trunc(px / s) + 1 and Y = trunc((FrameHeight + 0.999) - py / s). The 0.999 (a double)
// rather than 1 makes Y one less where the fraction of py / s exceeds 0.999.
FramePoint pointerToFrame(int32_t px, int32_t py, float scale, int32_t frameHeight);

// Size of the image control that shows the whole frame at `scale`, each side truncated.
PixelSize scaledImageSize(int32_t frameWidth, int32_t frameHeight, float scale);

// Scroll positions that bring the aim pixel to about one frame pixel left of and above box point
// (240, 180). `image` is the image control's current size, which before the first load or zoom
// is its design size rather than the frame size times the scale.
ScrollPositions scrollTargetForAim(FramePoint aim, int32_t frameWidth, int32_t frameHeight,
                                   float scale, PixelSize image);

// Where the sight goes so that its middle pixel (8, 8) covers the aim pixel's centre, given the
// scroll positions as the box clamped them.
BoxPoint markerPosition(FramePoint aim, int32_t frameHeight, float scale,
                        ScrollPositions clamped);

}  // namespace stereoprobe
