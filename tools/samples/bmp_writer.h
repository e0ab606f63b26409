#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stereoprobe::samples {

struct Rgb {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A picture addressed as the frames are: x from 0 at the left, y from 0 at the BOTTOM row.
class Image {
 public:
  Image(int32_t width, int32_t height, Rgb fill = {});

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  Rgb& at(int32_t x, int32_t y) { return m_pixels[index(x, y)]; }
  const Rgb& at(int32_t x, int32_t y) const { return m_pixels[index(x, y)]; }

 private:
  size_t index(int32_t x, int32_t y) const { return size_t(y) * m_width + x; }

  int32_t m_width;
  int32_t m_height;
  std::vector<Rgb> m_pixels;  // row-major, bottom row first, as a BMP stores them
};

// Header fields of a written file. The defaults make the common 24-bit BMP with the 40-byte
// info header; tests override single fields to make files of other forms.
struct BmpFields {
  char signature[2] = {'B', 'M'};
  int32_t widthField = 0;   // 0: the image's width
  int32_t heightField = 0;  // 0: the image's height (a negative value marks a top-down file)
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  uint32_t pixelOffset = 54;
  bool overrideWidth = false;
  bool overrideHeight = false;
};

// Bytes of a BMP file: 54 header bytes, then the pixel rows bottom first, blue-green-red, each
// padded with width mod 4 zero bytes. When pixelOffset > 54 the gap is zero-filled.
std::vector<uint8_t> encodeBmp(const Image& image, const BmpFields& fields = {});

// Writes bytes to path; throws std::runtime_error when that fails.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace stereoprobe::samples
