#include "core/view_geometry.h"

namespace stereoprobe {

namespace {

constexpr Extended kHalf = 0.5L;
constexpr Extended kRowBelowCentre = 1.5L;  // centre of the frame row below the aim row
constexpr Extended kMarkerMiddle = 8;       // the sight's middle pixel, from its corner
constexpr Extended kAimBoxX = 240;          // box point the aim column is brought to
constexpr Extended kAimBoxY = 180;          // box point the aim row is brought to
constexpr double kLoadWidth = 640.001;      // a hair over 640 so truncation never gives 639
constexpr double kReadoutBottom = 0.999;    // the double nearest 0.999, not 1

Extended exact(float scale) { return static_cast<Extended>(scale); }

}  // namespace

int32_t truncToInt32(Extended value) {
  if (!(value > static_cast<Extended>(INT32_MIN) - 1)) return INT32_MIN;  // NaN lands here too
  if (!(value < static_cast<Extended>(INT32_MAX) + 1)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

float loadScale(int32_t frameWidth) {
  return static_cast<float>(static_cast<Extended>(kLoadWidth) / frameWidth);
}

FramePoint pointerToFrame(int32_t px, int32_t py, float scale, int32_t frameHeight) {
  const Extended s = exact(scale);
  const int32_t x = truncToInt32(px / s) + 1;
  const int32_t y =
      truncToInt32((frameHeight + static_cast<Extended>(kReadoutBottom)) - py / s);
  return {x, y};
}

PixelSize scaledImageSize(int32_t frameWidth, int32_t frameHeight, float scale) {
  const Extended s = exact(scale);
  return {truncToInt32(frameWidth * s), truncToInt32(frameHeight * s)};
}

ScrollPositions scrollTargetForAim(FramePoint aim, int32_t frameWidth, int32_t frameHeight,
                                   float scale, PixelSize image) {
  const Extended s = exact(scale);
  // Halved sizes lose their remainder as integers before they enter the expression.
  const int32_t halfFrameWidth = frameWidth / 2;
  const int32_t halfFrameHeight = frameHeight / 2;
  const int32_t halfImageWidth = image.width / 2;
  const int32_t halfImageHeight = image.height / 2;
  const Extended horizontal =
      ((aim.x + kHalf) + halfFrameWidth) * s - halfImageWidth - kAimBoxX;
  const Extended vertical =
      (((frameHeight + kRowBelowCentre) - aim.y) + halfFrameHeight) * s - halfImageHeight -
      kAimBoxY;
  return {truncToInt32(horizontal), truncToInt32(vertical)};
}

BoxPoint markerPosition(FramePoint aim, int32_t frameHeight, float scale,
                        ScrollPositions clamped) {
  const Extended s = exact(scale);
  const Extended left = (aim.x - kHalf) * s - clamped.horizontal - kMarkerMiddle;
  const Extended top = ((frameHeight + kHalf) - aim.y) * s - clamped.vertical - kMarkerMiddle;
  return {truncToInt32(left), truncToInt32(top)};
}

}  // namespace stereoprobe
