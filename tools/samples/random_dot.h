#pragma once

#include <cstdint>

#include "tools/samples/bmp_writer.h"

namespace stereoprobe::samples {

// A random-dot stereo pair, the classic test of correspondence: every pixel is an independent
// random colour, so only the shift between the frames makes two windows alike. The right frame
// is the left one moved by (backgroundShiftX, backgroundShiftY) pixels, except a square that
// floats in front and moves by squareShiftX instead. Positive X shifts move to the right,
// positive Y shifts move up. A camera to the right of the left one sees nearer things further
// left, so the defaults give the square the larger leftward shift. Pixels whose source lies
// outside the left frame (or under the square in it) get fresh dots.
struct RandomDotLayout {
  int32_t width = 640;
  int32_t height = 480;
  uint32_t seed = 1;
  int32_t backgroundShiftX = -1;
  int32_t backgroundShiftY = 0;
  int32_t squareShiftX = -3;
  int32_t squareSize = 160;  // pixels; 0 for no square
};

struct StereoImages {
  Image left;
  Image right;
};

// Deterministic: the same layout always gives the same pixels, on every machine.
StereoImages randomDotPair(const RandomDotLayout& layout);

// One frame of independent random dots, without any shift: a fixture for readers and tables.
Image randomDotImage(int32_t width, int32_t height, uint32_t seed = 1);

// The colour of the random dot at (x, y) of one of the generator's layers.
Rgb randomDot(uint32_t seed, uint32_t layer, int64_t x, int64_t y);

}  // namespace stereoprobe::samples
