/*
 * Builds picture files in memory, through Qt's writer or byte by byte, and turns our bottom-up
 * images into the row order each form needs. The palette forms first map pixels to indices, which
 * fills a Palette as a side effect, and only then write the colour table and the headers that
 * depend on it. The small put functions append to a growing buffer, so the order of calls is the
 * file layout. Failures are thrown as std::runtime_error.
 */
#include "tools/samples/picture_forms.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

namespace stereoprobe::samples {

namespace {

// Appends the low `bytes` bytes of value, lowest first: 0x0100 in 2 bytes becomes 00 01. BMP and
// GIF numbers are stored this way.
void putLittle(std::vector<uint8_t>& out, uint32_t value, int32_t bytes) {
  for (int32_t k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

void putBig(std::vector<uint8_t>& out, uint32_t value) {
  for (int32_t k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

void putText(std::vector<uint8_t>& out, const char* text) {
  for (; *text != '\0'; ++text) out.push_back(static_cast<uint8_t>(*text));
}

// Each distinct colour of the frames once, in the order met, as palette indices.
class Palette {
 public:
  // Returns the colour's index, adding it when new. emplace leaves an existing entry alone, so a
  // repeated colour keeps its first index. The 257th distinct colour throws before its index, 256,
  // could be cut down to 0 by the cast.
  uint8_t indexOf(const Rgb& colour) {
    const uint32_t key = uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
    const auto [at, added] = m_index.emplace(key, static_cast<uint32_t>(m_colours.size()));
    if (added) m_colours.push_back(colour);
    if (m_colours.size() > 256) throw std::runtime_error("more than 256 colours for a palette");
    return static_cast<uint8_t>(at->second);
  }
  const std::vector<Rgb>& colours() const { return m_colours; }

 private:
  std::map<uint32_t, uint32_t> m_index;
  std::vector<Rgb> m_colours;
};

// One index per pixel without row padding, so row r starts at r * width. The palette grows as
// pixels are met, so the scan order decides the order of its colours; passing the same palette
// again continues it.
std::vector<uint8_t> indicesOf(const Image& image, Palette& palette, bool topRowFirst) {
  std::vector<uint8_t> indices;
  for (int32_t row = 0; row < image.height(); ++row) {
    const int32_t y = topRowFirst ? image.height() - 1 - row : row;
    for (int32_t x = 0; x < image.width(); ++x) indices.push_back(palette.indexOf(image.at(x, y)));
  }
  return indices;
}

// Returns the pixel data as stored in the file. For 8 bits it also fills the palette, which the
// caller needs afterwards for the header; for other depths the palette stays untouched.
std::vector<uint8_t> bmpPixels(const Image& image, const BmpForm& form, Palette& palette) {
  std::vector<uint8_t> out;
  const int32_t width = image.width();
  if (form.bitsPerPixel == 8) {
    const std::vector<uint8_t> indices = indicesOf(image, palette, form.topDown);
    for (int32_t row = 0; row < image.height(); ++row) {
      const uint8_t* line = indices.data() + size_t(row) * width;
      for (int32_t x = 0; x < width; ++x) {
        // Each pixel becomes a count and index pair, so a row of 5 pixels takes 10 bytes plus the
        // 2-byte end of line. Run-length rows need no padding to 4 bytes.
        if (form.rle8) out.push_back(1);  // a run of one pixel
        out.push_back(line[x]);
      }
      if (form.rle8) {
        putLittle(out, 0, 2);  // end of line
      } else {
        // The outer % 4 turns a padding of 4 into 0: width 5 adds 3 bytes, width 8 adds none.
        out.resize(out.size() + (4 - width % 4) % 4, 0);
      }
    }
    if (form.rle8) putLittle(out, 0x0100, 2);  // end of bitmap
    return out;
  }
  for (int32_t row = 0; row < image.height(); ++row) {
    const int32_t y = form.topDown ? image.height() - 1 - row : row;
    for (int32_t x = 0; x < width; ++x) {
      const Rgb& pixel = image.at(x, y);
      out.insert(out.end(), {pixel.blue, pixel.green, pixel.red});
      // Alpha depends on the image's own y, not on the stored row, so a pixel has the same alpha
      // in top-down and bottom-up files. Four bytes per pixel keep these rows aligned without
      // padding.
      if (form.bitsPerPixel == 32) out.push_back(bmpFormAlpha(x, y));
    }
    if (form.bitsPerPixel == 24) out.resize(out.size() + (4 - 3 * width % 4) % 4, 0);
  }
  return out;
}

// The CRC-32 that PNG uses, computed bit by bit with the reflected polynomial. 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t k = 0; k < size; ++k) {
    crc ^= data[k];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBig(out, static_cast<uint32_t>(data.size()));
  // A chunk's CRC covers its type and data but not its length, so the start of the type is
  // remembered after the length has gone out.
  const size_t typeAt = out.size();
  putText(out, type);
  out.insert(out.end(), data.begin(), data.end());
  putBig(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// Codes of 9 bits, least significant bit first, as GIF's LZW packs them.
class GifCodes {
 public:
  // Fewer than 8 bits are left over between calls, so at most 7 + 9 = 16 are pending and 32 bits
  // are ample. Code 256 first emits 0x00 and keeps one bit, 1; code 257 then makes 0x203, emits
  // 0x03 and keeps two bits.
  void put(uint32_t code) {
    m_bits |= code << m_count;
    for (m_count += 9; m_count >= 8; m_count -= 8, m_bits >>= 8) m_bytes.push_back(uint8_t(m_bits));
  }
  // Flushes the last partial byte with zero bits on top. Call it once, after the last put, because
  // it does not reset the state.
  std::vector<uint8_t> finish() {
    if (m_count > 0) m_bytes.push_back(static_cast<uint8_t>(m_bits));
    return m_bytes;
  }

 private:
  uint32_t m_bits = 0;
  int32_t m_count = 0;
  std::vector<uint8_t> m_bytes;
};

// Every pixel as a literal code, with a clear code often enough that the decoder's table never
// grows past 9-bit codes: an uncompressed but valid LZW stream.
std::vector<uint8_t> gifImageData(const std::vector<uint8_t>& indices) {
  constexpr uint32_t kClear = 256;
  constexpr uint32_t kEnd = 257;
  // A decoder adds one table entry for each code after the first following a clear. 250 literals
  // add 249 entries from 258 on, so the next free one is 507, still under the 512 at which codes
  // would widen to 10 bits.
  constexpr int32_t kCodesPerClear = 250;
  GifCodes codes;
  codes.put(kClear);
  int32_t sinceClear = 0;
  for (const uint8_t index : indices) {
    if (sinceClear++ == kCodesPerClear) {
      codes.put(kClear);
      // The index about to be written is the first after the clear, so counting restarts at 1, not
      // 0.
      sinceClear = 1;
    }
    codes.put(index);
  }
  codes.put(kEnd);
  const std::vector<uint8_t> stream = codes.finish();
  std::vector<uint8_t> out{8};  // the minimum code size of 8-bit indices
  // GIF carries the stream in sub-blocks with a one-byte length: 600 bytes go out as 255, 255 and
  // 90. The zero length after the loop ends the data.
  for (size_t at = 0; at < stream.size(); at += 255) {
    const size_t length = std::min<size_t>(255, stream.size() - at);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), stream.begin() + at, stream.begin() + at + length);
  }
  out.push_back(0);
  return out;
}

}  // namespace

QImage toQImage(const Image& image, QImage::Format format) {
  QImage picture(image.width(), image.height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const Rgb& pixel = image.at(x, y);
      // Qt counts y from the top, so row 0 of the image lands on the last line of the picture.
      picture.setPixel(x, image.height() - 1 - y, qRgb(pixel.red, pixel.green, pixel.blue));
    }
  }
  return picture.convertToFormat(format);
}

std::vector<uint8_t> encodeWithQt(const QImage& picture, const char* format, int32_t quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  if (!writer.write(picture)) {
    throw std::runtime_error("cannot write " + std::string(format) + ": " +
                             writer.errorString().toStdString());
  }
  return {bytes.begin(), bytes.end()};
}

uint8_t bmpFormAlpha(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 85 + y * 51); }

std::vector<uint8_t> encodeBmpForm(const Image& image, const BmpForm& form) {
  Palette palette;
  // Must come first: it fills the palette, whose size decides where the pixels start. With a
  // 40-byte info header and 3 colours the offset is 14 + 40 + 12 = 66.
  const std::vector<uint8_t> pixels = bmpPixels(image, form, palette);
  const uint32_t colours = form.bitsPerPixel == 8 ? uint32_t(palette.colours().size()) : 0;
  const uint32_t offset = 14 + uint32_t(form.infoBytes) + 4 * colours;
  const bool masks = form.bitsPerPixel == 32 && form.infoBytes >= 108;

  std::vector<uint8_t> out;
  putText(out, "BM");
  putLittle(out, offset + uint32_t(pixels.size()), 4);
  putLittle(out, 0, 4);
  putLittle(out, offset, 4);
  putLittle(out, uint32_t(form.infoBytes), 4);
  putLittle(out, uint32_t(image.width()), 4);
  // A top-down height is stored as a two's complement negative: 480 rows become 0xfffffe20.
  putLittle(out, uint32_t(form.topDown ? -image.height() : image.height()), 4);
  putLittle(out, 1, 2);
  putLittle(out, uint32_t(form.bitsPerPixel), 2);
  // Compression 1 announces 8-bit run-length data and 3 announces bit masks; the masks are written
  // only into headers of 108 bytes or more, so a 32-bit form with a 40-byte header uses 0.
  putLittle(out, form.rle8 ? 1 : masks ? 3 : 0, 4);
  putLittle(out, uint32_t(pixels.size()), 4);
  putLittle(out, 2835, 4);  // 72 dots per inch, in dots per metre
  putLittle(out, 2835, 4);
  putLittle(out, colours, 4);
  putLittle(out, 0, 4);
  if (form.infoBytes >= 108) {
    for (const uint32_t mask : {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}) {
      putLittle(out, masks ? mask : 0, 4);
    }
    putText(out, "BGRs");  // 'sRGB' as a little-endian word
    out.resize(14 + size_t(form.infoBytes), 0);  // end points, gamma, and V5's intent and profile
  }
  for (const Rgb& colour : palette.colours()) {
    out.insert(out.end(), {colour.blue, colour.green, colour.red, 0});
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<uint8_t> encodeGif(const std::vector<Image>& frames) {
  Palette palette;
  std::vector<std::vector<uint8_t>> indices;
  // All frames are indexed before anything is written, since the one global table comes ahead of
  // the images and must hold the colours of every frame. At least one frame is needed, because the
  // first gives the screen size.
  for (const Image& frame : frames) indices.push_back(indicesOf(frame, palette, true));

  std::vector<uint8_t> out;
  putText(out, "GIF89a");
  putLittle(out, uint32_t(frames.front().width()), 2);
  putLittle(out, uint32_t(frames.front().height()), 2);
  out.insert(out.end(), {0xf7, 0, 0});  // a global table of 256 colours, 8 bits each
  for (int32_t k = 0; k < 256; ++k) {
    // The header promises 256 entries, so unused ones are filled with black; a shorter table would
    // make a decoder read image data as colours.
    const Rgb colour = k < int32_t(palette.colours().size()) ? palette.colours()[k] : Rgb{};
    out.insert(out.end(), {colour.red, colour.green, colour.blue});
  }
  for (const std::vector<uint8_t>& frame : indices) {
    out.push_back(0x2c);  // image descriptor: at (0, 0), the screen's size, no local table
    putLittle(out, 0, 4);
    putLittle(out, uint32_t(frames.front().width()), 2);
    putLittle(out, uint32_t(frames.front().height()), 2);
    out.push_back(0);
    const std::vector<uint8_t> data = gifImageData(frame);
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0x3b);
  return out;
}

// The new segment is 36 bytes long, and its length field says 34 because it counts itself but not
// the two marker bytes. The orientation is a 16-bit value at the front of a 4-byte field, hence
// the two zeros after it.
std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, uint16_t orientation) {
  if (jpeg.size() < 2 || jpeg[0] != 0xff || jpeg[1] != 0xd8) {
    throw std::runtime_error("not a JPEG: no start-of-image marker");
  }
  // APP1: "Exif", then a big-endian TIFF header and one directory entry, tag 0x0112 (SHORT).
  const std::vector<uint8_t> block = {
      0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
      0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, uint8_t(orientation >> 8), uint8_t(orientation), 0, 0,
      0, 0, 0, 0};
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> pngOverNoPixels(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  putBig(header, width);
  putBig(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
  putPngChunk(out, "IHDR", header);
  putPngChunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // zlib of nothing
  // A chunk without data still takes 12 bytes: a zero length, the type and a CRC over the type
  // alone.
  putPngChunk(out, "IEND", {});
  return out;
}

}  // namespace stereoprobe::samples
