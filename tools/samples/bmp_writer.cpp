/*
 * Turns an in-memory picture into BMP bytes and puts bytes on disk. encodeBmp sizes the whole
 * buffer first, then stores header fields and pixels at fixed positions in it, so the header can
 * disagree with the pixels when a field is overridden. writeFile takes any bytes and reports
 * failure by throwing.
 */
#include "tools/samples/bmp_writer.h"

#include <cstdio>
#include <stdexcept>

namespace stereoprobe::samples {

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value);
  put16(out, at + 2, value >> 16);
}

}  // namespace

Image::Image(int32_t width, int32_t height, Rgb fill)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, fill) {}

std::vector<uint8_t> encodeBmp(const Image& image, const BmpFields& fields) {
  // BMP rows end on a multiple of 4 bytes, and 3w + w mod 4 is always one: width 5 gives 15 + 1 =
  // 16.
  const size_t rowBytes = size_t(3) * image.width() + image.width() % 4;
  const size_t pixelBytes = rowBytes * image.height();
  // The pixels never start inside the 54 header bytes, even when pixelOffset is smaller; the
  // header field still carries the requested number.
  const size_t offset = std::max<size_t>(fields.pixelOffset, 54);
  std::vector<uint8_t> out(offset + pixelBytes, 0);

  out[0] = static_cast<uint8_t>(fields.signature[0]);
  out[1] = static_cast<uint8_t>(fields.signature[1]);
  put32(out, 2, static_cast<uint32_t>(out.size()));
  put32(out, 10, fields.pixelOffset);
  put32(out, 14, 40);
  put32(out, 18, static_cast<uint32_t>(fields.overrideWidth ? fields.widthField : image.width()));
  put32(out, 22,
        static_cast<uint32_t>(fields.overrideHeight ? fields.heightField : image.height()));
  put16(out, 26, 1);
  put16(out, 28, fields.bitsPerPixel);
  put32(out, 30, fields.compression);
  put32(out, 34, static_cast<uint32_t>(pixelBytes));
  put32(out, 38, 2835);  // 72 dpi in pixels per metre
  put32(out, 42, 2835);
  put32(out, 46, fields.coloursUsed);

  for (int32_t y = 0; y < image.height(); ++y) {
    uint8_t* row = out.data() + offset + y * rowBytes;
    for (int32_t x = 0; x < image.width(); ++x) {
      const Rgb& pixel = image.at(x, y);
      row[3 * x] = pixel.blue;
      row[3 * x + 1] = pixel.green;
      row[3 * x + 2] = pixel.red;
    }
  }
  return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  // An empty vector's data() may be null, which fwrite must not be given even for 0 bytes.
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  // fclose flushes buffered bytes, so a full disk may show up only here. It runs before the check
  // so that the file is closed on failure too.
  const bool closed = std::fclose(file) == 0;
  if (written != bytes.size() || !closed) throw std::runtime_error("cannot write " + path);
}

}  // namespace stereoprobe::samples
