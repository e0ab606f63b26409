#pragma once

#include "tools/samples/bmp_writer.h"

#include <cstdint>

namespace stereoprobe::assets {

using samples::Image;
using samples::Rgb;

// Colours are written red, green, blue here (the order people name them in); Rgb stores them
// blue, green, red as a BMP does.
constexpr Rgb rgb(uint8_t red, uint8_t green, uint8_t blue) { return Rgb{blue, green, red}; }

// A drawing surface addressed as one reads a picture: column x from 0 at the left and row from 0
// at the TOP. The Image underneath keeps the BMP order (y from 0 at the bottom row); the canvas
// turns rows into y so that "up" in the drawing code is up on screen.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, Rgb ground) : m_image(width, height, ground) {}

  int32_t width() const { return m_image.width(); }
  int32_t height() const { return m_image.height(); }
  bool contains(int32_t x, int32_t row) const {
    return x >= 0 && x < width() && row >= 0 && row < height();
  }
  void put(int32_t x, int32_t row, Rgb colour) {
    if (contains(x, row)) m_image.at(x, height() - 1 - row) = colour;
  }
  Rgb get(int32_t x, int32_t row) const { return m_image.at(x, height() - 1 - row); }
  void fillRect(int32_t left, int32_t top, int32_t w, int32_t h, Rgb colour) {
    for (int32_t row = top; row < top + h; ++row)
      for (int32_t x = left; x < left + w; ++x) put(x, row, colour);
  }

  const Image& image() const { return m_image; }

 private:
  Image m_image;
};

}  // namespace stereoprobe::assets
