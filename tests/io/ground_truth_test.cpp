/*
 * Checks how disparity truth is decoded from PFM and PNG bytes into a float map whose rows run
 * bottom first and whose unknown pixels are NaN. Each table-driven test builds its file bytes in
 * memory, hands them to decodeGroundTruth with a name and options, and compares either the whole
 * map or the text of the refusal. The helpers write floats in a chosen byte order, draw small
 * pictures and forge a PNG header. The last test goes through the disk instead, using a temporary
 * folder.
 */
#include "io/ground_truth.h"

#include <gtest/gtest.h>

#include <QImage>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/map_files.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/bmp_writer.h"

namespace stereoprobe::io {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Leaves expectedSize at its default, so such a case tests the divisor alone.
TruthOptions scaled(double scale) {
  TruthOptions options;
  options.scale = scale;
  return options;
}

TruthOptions sized(int32_t width, int32_t height) {
  TruthOptions options;
  options.expectedSize = TruthSize{width, height};
  return options;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Shifts act on the value and not on its memory, so the bytes come out the same on a host of
// either byte order. For 1.5f, which is 0x3fc00000, the little-endian result is 00 00 c0 3f and
// the big-endian one 3f c0 00 00.
void appendFloat(std::vector<uint8_t>& bytes, float value, bool littleEndian) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) {
    const int shift = littleEndian ? 8 * k : 8 * (3 - k);
    bytes.push_back(static_cast<uint8_t>(bits >> shift));
  }
}

// A PFM as other programs write it: `header` verbatim, then the values (every channel of a
// pixel in turn) in the byte order asked for.
std::vector<uint8_t> pfm(const std::string& header, const std::vector<float>& values,
                         bool littleEndian) {
  std::vector<uint8_t> bytes = bytesOf(header);
  for (const float v : values) appendFloat(bytes, v, littleEndian);
  return bytes;
}

// Unknown is NaN, which no == finds: compare the values' bit patterns after making every NaN
// the same one.
std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  // Comparing bits is stricter than == for ordinary values: 0 and -0 differ here, and there is no
  // tolerance for rounding.
  for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(std::isnan(v) ? kNaN : v));
  return bits;
}

TEST(GroundTruth, ReadsEachPfmFormInEitherByteOrderBottomRowFirst) {
  // 3 x 2, bottom row first in the file as in the result; infinities and NaN are unknown.
  const std::vector<float> grey = {1.5f, -2, 0, kInf, 250.25f, kNaN};
  // Zero and negative values stay real disparities in a PFM; zero means unknown only in the PNG
  // form tested further down.
  const std::vector<float> expected = {1.5f, -2, 0, kNaN, 250.25f, kNaN};
  std::vector<float> colour;  // the first channel is the truth, the others must be ignored
  // The fillers are chosen to show up: reading the second channel would give 7 everywhere, and
  // reading the third would give NaN everywhere.
  for (const float v : grey) colour.insert(colour.end(), {v, 7, -kInf});
  // The sign of the header's scale picks the byte order, negative meaning little-endian, and its
  // size changes nothing: -4.0 still yields 1.5. A scale in the options does divide, so 4 turns
  // 1.5 into 0.375 and 250.25 into 62.5625.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TruthOptions options;
    std::vector<float> expected;
  } const kCases[] = {
      {"grey, little-endian", pfm("Pf\n3 2\n-1.0\n", grey, true), {}, expected},
      {"grey, big-endian", pfm("Pf\n3 2\n1.0\n", grey, false), {}, expected},
      {"colour, little-endian", pfm("PF\n3 2\n-1\n", colour, true), {}, expected},
      {"colour, big-endian, spaces", pfm("PF 3 2 0.5\n", colour, false), {}, expected},
      {"the file's scale is no divisor", pfm("Pf\n3 2\n-4.0\n", grey, true), {}, expected},
      {"an explicit scale divides", pfm("Pf\n3 2\n-1\n", grey, true), scaled(4),
       {0.375f, -0.5f, 0, kNaN, 62.5625f, kNaN}},
      {"the frames' size agrees", pfm("Pf\n3 2\n-1\n", grey, true),
       sized(3, 2), expected},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const TruthLoad load = decodeGroundTruth(c.bytes, "gt.pfm", c.options);

    // Must be an ASSERT: the lines below dereference truth, which a refused file does not fill.
    ASSERT_TRUE(load.loaded()) << load.reason;
    EXPECT_EQ(3, load.truth->width);
    EXPECT_EQ(2, load.truth->height);
    EXPECT_EQ(bitsOf(c.expected), bitsOf(load.truth->disparity));
  }
}

// A 3 x 2 picture, top row first as Qt holds it: the truth's first row is its bottom row.
QImage picture(QImage::Format format, const std::vector<uint16_t>& topRowFirst) {
  QImage image(3, 2, format);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      const uint16_t v = topRowFirst[size_t(y) * 3 + size_t(x)];
      if (format == QImage::Format_Grayscale16) {
        reinterpret_cast<quint16*>(image.scanLine(y))[x] = v;
      } else if (format == QImage::Format_RGBX64) {
        // Green and blue get values unlike red, so that a reader taking another channel or a grey
        // mix fails the comparison.
        image.setPixelColor(x, y, QColor::fromRgba64(v, 999, 65535 - v));
      } else if (format == QImage::Format_Grayscale8) {
        image.scanLine(y)[x] = uint8_t(v);
      } else {
        // Here v must stay within 0 to 255, or 255 - v would leave the range of a channel; the
        // narrow table keeps to that.
        image.setPixel(x, y, qRgb(v, 17, 255 - v));
      }
    }
  }
  return image;
}

TEST(GroundTruth, ReadsPngAtItsFullDepthWithZeroUnknown) {
  // 16-bit values whose low byte is not their high byte: a reading through 8 bits loses them.
  const std::vector<uint16_t> wide = {0x1281, 0, 65535, 256, 1, 0x7f7f};
  const std::vector<uint16_t> narrow = {200, 0, 255, 1, 17, 128};
  // Without a scale, 16-bit values are divided by 256 and 8-bit ones are left alone: 256 becomes 1
  // and 0x1281 (4737) becomes 18.50390625, while 200 stays 200 until scale 8 makes it 25. These
  // quotients are exact in a float, so comparing bits is fair.
  struct Case {
    const char* name;
    QImage image;
    TruthOptions options;
    std::vector<float> expected;  // bottom row first
  } const kCases[] = {
      {"16-bit grey, KITTI scale", picture(QImage::Format_Grayscale16, wide), {},
       {1, 1.0f / 256, 0x7f7f / 256.0f, 0x1281 / 256.0f, kNaN, 65535 / 256.0f}},
      {"16-bit colour, red channel", picture(QImage::Format_RGBX64, wide), {},
       {1, 1.0f / 256, 0x7f7f / 256.0f, 0x1281 / 256.0f, kNaN, 65535 / 256.0f}},
      {"16-bit, explicit scale", picture(QImage::Format_Grayscale16, wide), scaled(1),
       {256, 1, 0x7f7f, 0x1281, kNaN, 65535}},
      {"8-bit grey", picture(QImage::Format_Grayscale8, narrow), {}, {1, 17, 128, 200, kNaN, 255}},
      {"8-bit colour, red channel", picture(QImage::Format_RGB32, narrow), {},
       {1, 17, 128, 200, kNaN, 255}},
      {"8-bit, Middlebury scale", picture(QImage::Format_Grayscale8, narrow), scaled(8),
       {0.125f, 2.125f, 16, 25, kNaN, 31.875f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const TruthLoad load = decodeGroundTruth(encodePng(c.image), "gt.png", c.options);

    ASSERT_TRUE(load.loaded()) << load.reason;
    EXPECT_EQ(3, load.truth->width);
    EXPECT_EQ(2, load.truth->height);
    EXPECT_EQ(bitsOf(c.expected), bitsOf(load.truth->disparity));
  }
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t k = 0; k < size; ++k) {
    crc ^= data[k];
    // The bracket 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is mixed in exactly when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A 1 x 1 PNG whose header, CRC and all, claims another size: a size bomb that is cheap to make.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = encodePng(QImage(1, 1, QImage::Format_Grayscale8));
  constexpr size_t kIhdrType = 12;  // after the 8-byte signature and the chunk's length
  // PNG stores its integers high byte first, so 60000 is written as 00 00 ea 60.
  auto putBigEndian = [&](size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
  };
  putBigEndian(kIhdrType + 4, width);
  putBigEndian(kIhdrType + 8, height);
  // The checksum covers the 4 type bytes and the 13 data bytes, 17 in all, and sits right after
  // them. It has to be computed after both sizes are in place, or the header would be rejected as
  // corrupt before its size mattered.
  putBigEndian(kIhdrType + 17, crc32(bytes.data() + kIhdrType, 17));
  return bytes;
}

TEST(GroundTruth, RefusesHostileFilesWithAReasonNamingThem) {
  const std::vector<float> six(6, 1.0f);
  std::vector<uint8_t> shortData = pfm("Pf\n3 2\n-1\n", six, true);
  shortData.pop_back();
  std::vector<uint8_t> longData = pfm("Pf\n3 2\n-1\n", six, true);
  longData.push_back(0);
  std::vector<uint8_t> cutPng = encodePng(picture(QImage::Format_Grayscale16, {1, 2, 3, 4, 5, 6}));
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
  // chunk before it.
  cutPng.resize(cutPng.size() - 20);
  // A scale with no whitespace after it counts as a cut header. Size limits hold for each side, so
  // 2049 x 1 is refused although it has few pixels, and they come before the length check: 100000
  // x 100000 is reported as too large, not as lacking data.
  struct Case {
    std::vector<uint8_t> bytes;
    TruthOptions options;
    std::string reason;
  } const kCases[] = {
      {{}, {}, "the file is empty"},
      {bytesOf("PF"), {}, "the PFM header is cut short"},
      {bytesOf("Pf\n3 2\n"), {}, "the PFM header is cut short"},
      {bytesOf("Pf\n3 2\n-1"), {}, "the PFM header is cut short"},
      {bytesOf("Pfm\n3 2\n-1\n"), {}, "not a PFM or PNG file"},
      {bytesOf("Pf\nthree 2\n-1\n"), {}, "the PFM size \"three 2\" is not two whole numbers"},
      {bytesOf("Pf\n-3 2\n-1\n"), {}, "the PFM size \"-3 2\" is not two whole numbers"},
      {bytesOf("Pf\n3 2.0\n-1\n"), {}, "the PFM size \"3 2.0\" is not two whole numbers"},
      {bytesOf("Pf\n99999999999 2\n-1\n"), {},
       "the PFM size \"99999999999 2\" is not two whole numbers"},
      {bytesOf("Pf\n0 2\n-1\n"), {}, "0 x 2 is not a picture size"},
      {bytesOf("Pf\n3 2\n0\n"), {},
       "the PFM scale \"0\" is not a non-zero number, so the byte order is unknown"},
      {bytesOf("Pf\n3 2\nnan\n"), {},
       "the PFM scale \"nan\" is not a non-zero number, so the byte order is unknown"},
      {bytesOf("Pf\n100000 100000\n-1\n"), {}, "100000 x 100000 is larger than 2048 x 1536"},
      {bytesOf("Pf\n2049 1\n-1\n"), {}, "2049 x 1 is larger than 2048 x 1536"},
      {pngClaiming(60000, 60000), {}, "60000 x 60000 is larger than 2048 x 1536"},
      {shortData, {}, "3 x 2 grey PFM needs 24 bytes of data, 23 found"},
      {longData, {}, "3 x 2 grey PFM needs 24 bytes of data, 25 found"},
      {pfm("PF\n3 2\n-1\n", six, true), {}, "3 x 2 colour PFM needs 72 bytes of data, 24 found"},
      {pfm("Pf\n3 2\n-1\n", six, true), sized(741, 500),
       "741 x 500 expected, 3 x 2 found"},
      {pfm("Pf\n3 2\n-1\n", six, true), scaled(0), "the scale must be a positive number"},
      {samples::encodeBmp(samples::Image(3, 2)), {}, "not a PFM or PNG file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);

    // PNG and BMP bytes are passed under the name gt.pfm as well, so the form has to be recognised
    // from the content, with the name serving the message.
    const TruthLoad load = decodeGroundTruth(c.bytes, "gt.pfm", c.options);

    EXPECT_FALSE(load.loaded());
    EXPECT_EQ("cannot read gt.pfm: " + c.reason, load.reason);
  }
  const TruthLoad damaged = decodeGroundTruth(cutPng, "gt.png");
  EXPECT_FALSE(damaged.loaded());
  // A find result of 0 means the reason starts with this text; what follows it is left open.
  EXPECT_EQ(0u, damaged.reason.find("cannot read gt.png: the PNG cannot be decoded")) << damaged.reason;
}

TEST(GroundTruth, FileWrapperReadsTheFileAndNamesAMissingOne) {
  testing::TempDir dir;
  const std::string path = dir.write("gt.pfm", pfm("Pf\n1 1\n-1\n", {42.5f}, true));

  const TruthLoad found = loadGroundTruthFile(path, sized(1, 1));
  const TruthLoad missing = loadGroundTruthFile(dir.path("none.pfm"));

  ASSERT_TRUE(found.loaded()) << found.reason;
  EXPECT_EQ(std::vector<float>{42.5f}, found.truth->disparity);
  EXPECT_FALSE(missing.loaded());
  // Only the presence of the path is required, not the wording around it.
  EXPECT_NE(std::string::npos, missing.reason.find(dir.path("none.pfm"))) << missing.reason;
}

}  // namespace
}  // namespace stereoprobe::io
