#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

#include "tools/samples/bmp_writer.h"

namespace stereoprobe::samples {

// The picture forms besides the 24-bit BMP, written from our own images: by Qt's writers where
// they write the form asked for, by hand where they do not (BMP headers and encodings Qt never
// writes, GIF, an orientation tag, a header that lies). Every writer throws std::runtime_error
// when it cannot write.

// The image as Qt holds it (top row first) in `format`, converted by Qt from opaque RGB32.
QImage toQImage(const Image& image, QImage::Format format = QImage::Format_RGB32);

// Bytes of Qt's writer for `format` ("png", "tiff", "webp", "ppm", "pgm", "pbm", "jpg", ...);
// quality -1 is the writer's default, 100 makes WebP lossless.
std::vector<uint8_t> encodeWithQt(const QImage& picture, const char* format, int32_t quality = -1);

// A BMP of a form the exact reader refuses.
struct BmpForm {
  int32_t infoBytes = 40;     // 40 (BITMAPINFOHEADER), 108 (V4) or 124 (V5)
  int32_t bitsPerPixel = 24;  // 8 (palette of the image's colours), 24 or 32 (with bit masks)
  bool rle8 = false;          // 8-bit only: run-length encoded, one run per pixel
  bool topDown = false;       // rows stored top row first, marked by a negative height
};
// 32-bit pixels carry alpha (x * 85 + y * 51) mod 256, 0 at the bottom-left, so that a reader
// that composites or premultiplies changes their colour. An 8-bit form needs at most 256
// colours in the image.
std::vector<uint8_t> encodeBmpForm(const Image& image, const BmpForm& form);
uint8_t bmpFormAlpha(int32_t x, int32_t y);

// A GIF89a with one image per frame, all of the first frame's size, sharing one global palette
// (at most 256 colours over all frames).
std::vector<uint8_t> encodeGif(const std::vector<Image>& frames);

// The JPEG with an Exif block whose orientation tag is `orientation` (1..8; 6 turns the stored
// picture 90 degrees clockwise for display), inserted after the start-of-image marker.
std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, uint16_t orientation);

// A PNG whose correct IHDR chunk (8-bit RGB of the given size, CRC included) claims any size
// over an IDAT chunk that holds a compressed stream of no bytes at all: its size can be read,
// its pixels cannot.
std::vector<uint8_t> pngOverNoPixels(uint32_t width, uint32_t height);

}  // namespace stereoprobe::samples
