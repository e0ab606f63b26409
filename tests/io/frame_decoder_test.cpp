#include "io/frame_decoder.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "io/picture_samples.h"
#include "tests/io/decoder_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::io {
namespace {

using samples::Image;
using samples::Rgb;
using testing::TempDir;
using fixtures::differences;
using fixtures::fewColours;
using fixtures::freshPair;

constexpr int32_t kWidth = 21;   // odd, not a multiple of 4: BMP rows carry padding
constexpr int32_t kHeight = 18;  // a full band of 16 rows and a short one
constexpr std::array<int32_t, kChannels> kUntouched{};  // as a fresh pair holds every sample

Image greyOf(const Image& image) {
  Image result = image;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const uint8_t g = image.at(x, y).green;
      result.at(x, y) = {g, g, g};
    }
  }
  return result;
}

Image blackAndWhite(const Image& image) {
  Image result = image;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const uint8_t v = image.at(x, y).green >= 125 ? 255 : 0;
      result.at(x, y) = {v, v, v};
    }
  }
  return result;
}

// The image with alpha (x * 85 + y * 51) mod 256, 0 at the bottom left, in straight ARGB32.
QImage withAlpha(const Image& image) {
  QImage picture = samples::toQImage(image, QImage::Format_ARGB32);
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const Rgb p = image.at(x, y);
      picture.setPixel(x, image.height() - 1 - y,
                       qRgba(p.red, p.green, p.blue, samples::bmpFormAlpha(x, y)));
    }
  }
  return picture;
}

// 16-bit channels that sit just below (x + y even) or just above (odd) the half-way point after
// each 8-bit value c: 257c + 128 rounds to c, 257c + 129 to c + 1; truncation and Qt's own
// conversion each get one of the two wrong.
QImage sixteenBit(const Image& image, QImage::Format format) {
  QImage picture(image.width(), image.height(), format);
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const Rgb p = image.at(x, y);
      const int32_t odd = (x + y) % 2;
      auto v = [odd](uint8_t c) { return uint16_t(257 * c + 128 + odd); };
      picture.setPixelColor(x, image.height() - 1 - y,
                            QColor::fromRgba64(v(p.red), v(p.green), v(p.blue)));
    }
  }
  return picture;
}

Image roundedSixteen(const Image& image) {
  Image result = image;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const Rgb p = image.at(x, y);
      const uint8_t odd = (x + y) % 2;
      result.at(x, y) = {uint8_t(p.blue + odd), uint8_t(p.green + odd), uint8_t(p.red + odd)};
    }
  }
  return result;
}

Image flipped(const Image& image) {
  Image result = image;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      result.at(x, y) = image.at(x, image.height() - 1 - y);
    }
  }
  return result;
}

struct PictureCase {
  std::string name;
  std::vector<uint8_t> bytes;
  Image expected;
};

std::vector<PictureCase> pictureForms() {
  const Image image = fewColours(kWidth, kHeight, 3);
  const Image grey = greyOf(image);
  const Image mono = blackAndWhite(image);
  const QImage rgb = samples::toQImage(image);
  using samples::encodeBmpForm;
  using samples::encodeWithQt;
  return {
      {"PNG 8-bit RGB", encodeWithQt(rgb, "png"), image},
      {"PNG with alpha, 0 included", encodeWithQt(withAlpha(image), "png"), image},
      {"PNG grey", encodeWithQt(samples::toQImage(grey, QImage::Format_Grayscale8), "png"), grey},
      {"PNG palette", encodeWithQt(samples::toQImage(image, QImage::Format_Indexed8), "png"),
       image},
      {"PNG 16-bit RGB", encodeWithQt(sixteenBit(image, QImage::Format_RGBX64), "png"),
       roundedSixteen(image)},
      {"PNG 16-bit grey", encodeWithQt(sixteenBit(grey, QImage::Format_Grayscale16), "png"),
       roundedSixteen(grey)},
      {"TIFF 8-bit RGB", encodeWithQt(rgb, "tiff"), image},
      {"TIFF 16-bit RGB", encodeWithQt(sixteenBit(image, QImage::Format_RGBX64), "tiff"),
       roundedSixteen(image)},
      {"WebP lossless", encodeWithQt(rgb, "webp", 100), image},
      {"PPM", encodeWithQt(rgb, "ppm"), image},
      {"PGM", encodeWithQt(samples::toQImage(grey, QImage::Format_Grayscale8), "pgm"), grey},
      {"PBM", encodeWithQt(samples::toQImage(mono, QImage::Format_Mono), "pbm"), mono},
      {"GIF, first of two frames", samples::encodeGif({image, fewColours(kWidth, kHeight, 4)}),
       image},
      {"BMP V5, 32-bit with alpha", encodeBmpForm(image, {.infoBytes = 124, .bitsPerPixel = 32}),
       image},
      {"BMP V4, 24-bit (pixels at byte 122)", encodeBmpForm(image, {.infoBytes = 108}), image},
      {"BMP 32-bit, 40-byte header", encodeBmpForm(image, {.bitsPerPixel = 32}), image},
      {"BMP 8-bit palette", encodeBmpForm(image, {.bitsPerPixel = 8}), image},
      {"BMP RLE8", encodeBmpForm(image, {.bitsPerPixel = 8, .rle8 = true}), image},
      {"BMP top-down", encodeBmpForm(image, {.topDown = true}), image},
      {"BMP top-down as the exact writer marks it",
       samples::encodeBmp(image, {.heightField = -kHeight, .overrideHeight = true}),
       flipped(image)},
  };
}

TEST(FrameDecoder, EveryPictureFormGivesTheSamplesOfItsPixels) {
  for (const PictureCase& form : pictureForms()) {
    SCOPED_TRACE(form.name);
    PairPtr pair = freshPair();

    const DecodedFrame frame = decodeFrame(form.bytes, "frame", *pair);
    storeFrame(frame, form.bytes, *pair, Side::Right);

    ASSERT_EQ("", frame.verdict.reason);
    EXPECT_EQ(LoadCause::None, frame.verdict.cause);
    EXPECT_FALSE(frame.fromExactReader);
    EXPECT_EQ(QSize(kWidth, kHeight), frame.picture.size());
    EXPECT_EQ(kWidth, pair->FrameWidth);
    EXPECT_EQ(kHeight, pair->FrameHeight);
    EXPECT_EQ("", differences(*pair, Side::Right, form.expected));
    EXPECT_EQ(kUntouched, pair->RightPixels[kWidth][0]);  // not beyond
    EXPECT_EQ(kUntouched, pair->RightPixels[0][kHeight]);
    EXPECT_EQ(kUntouched, pair->LeftPixels[0][0]);  // nor the other side
  }
}

// Files the exact reader takes, through the I/O layer and through the core's reader: every
// sample the same, each padding remainder, a file cut off inside its pixel rows (-1 from there
// on), and one that ends exactly after its last pixel.
TEST(FrameDecoder, ReadsTheExactReadersFilesByteForByteAsTheCoreDoes) {
  const TempDir dir;
  std::vector<uint8_t> cut = samples::encodeBmp(samples::randomDotImage(kWidth, kHeight, 5));
  cut.resize(54 + 5 * (3 * kWidth + kWidth % 4) + 7);  // five whole rows and two bytes more
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  } const kCases[] = {
      {"width 4", samples::encodeBmp(samples::randomDotImage(4, 17, 1))},
      {"width 5", samples::encodeBmp(samples::randomDotImage(5, 16, 2))},
      {"width 6", samples::encodeBmp(samples::randomDotImage(6, 3, 3))},
      {"width 7", samples::encodeBmp(samples::randomDotImage(7, 33, 4))},
      {"cut off in its rows", cut},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("exact.bmp", c.bytes);
    PairPtr expected = freshPair();
    const FrameVerdict core = loadFrame(path, *expected, Side::Left);
    PairPtr decoded = freshPair();
    PairPtr loaded = freshPair();

    const DecodedFrame frame = decodeFrame(c.bytes, path, *decoded);
    storeFrame(frame, c.bytes, *decoded, Side::Left);
    const FrameVerdict verdict = loadFrameFile(path, *loaded, Side::Left);

    ASSERT_TRUE(core.accepted());
    EXPECT_TRUE(frame.verdict.accepted());
    EXPECT_TRUE(frame.fromExactReader);
    EXPECT_TRUE(verdict.accepted());
    EXPECT_EQ(core.width, frame.verdict.width);
    EXPECT_EQ(core.height, frame.verdict.height);
    for (const TStereoPair* pair : {decoded.get(), loaded.get()}) {
      EXPECT_EQ(expected->FrameWidth, pair->FrameWidth);
      EXPECT_EQ(expected->FrameHeight, pair->FrameHeight);
      // The frame and the column and row beyond it, where a wrong stride would write first.
      for (int32_t x = 0; x <= core.width; ++x) {
        EXPECT_EQ(0, std::memcmp(expected->LeftPixels[x].data(), pair->LeftPixels[x].data(),
                                 sizeof(int32_t) * kChannels * (core.height + 1)))
            << "column " << x;
      }
    }
  }
}

// BMP forms Qt reads, 4 x 3 and cut off inside their pixel rows. Qt's reader leaves a row it
// could not read as the memory held it, and memory that small is often reused: decoded again
// and again between allocations of other sizes, the missing rows must read 0 every time.
TEST(FrameDecoder, GivesZeroForTheRowsMissingFromACutOffQtReadBmp) {
  const Image image = fewColours(4, 3, 7);
  Image topRowMissing = image;
  Image bottomRowsMissing = image;
  for (int32_t x = 0; x < 4; ++x) {
    topRowMissing.at(x, 2) = {};
    bottomRowsMissing.at(x, 0) = {};
    bottomRowsMissing.at(x, 1) = {};
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t missing;  // bytes cut from the end
    Image expected;
  } const kCases[] = {
      {"32-bit, bottom row first", samples::encodeBmpForm(image, {.bitsPerPixel = 32}), 12,
       topRowMissing},
      {"24-bit top-down", samples::encodeBmpForm(image, {.infoBytes = 108, .topDown = true}), 20,
       bottomRowsMissing},
  };
  for (const Case& c : kCases) {
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end() - c.missing);
    for (int32_t run = 0; run < 5; ++run) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
      std::vector<std::vector<uint8_t>> churn;
      for (size_t size = 16; size < 256; size += 16) churn.emplace_back(size, 0xab);
      churn.clear();
      PairPtr pair = freshPair();

      const DecodedFrame frame = decodeFrame(bytes, "cut.bmp", *pair);
      storeFrame(frame, bytes, *pair, Side::Left);

      ASSERT_TRUE(frame.verdict.accepted()) << frame.verdict.reason;
      EXPECT_EQ("", differences(*pair, Side::Left, c.expected));
    }
  }
}

// The same for the picture the window shows of a cut-off file in the exact reader's form (whose
// samples read -1 there): its missing row is black at every load.
TEST(FrameDecoder, ShowsTheRowsMissingFromACutOffExactFileAsBlack) {
  std::vector<uint8_t> bytes = samples::encodeBmp(fewColours(4, 3, 8));
  bytes.resize(bytes.size() - 12);  // the top row

  for (int32_t run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    std::vector<std::vector<uint8_t>> churn;
    for (size_t size = 16; size < 256; size += 16) churn.emplace_back(size, 0xab);
    churn.clear();
    PairPtr pair = freshPair();

    const DecodedFrame frame = decodeFrame(bytes, "cut.bmp", *pair);

    ASSERT_TRUE(frame.fromExactReader);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(qRgb(0, 0, 0), frame.picture.pixel(x, 0)) << x;
  }
}

// A JPEG whose orientation tag says "turn 90 degrees clockwise": stored 32 wide and 16 high
// with a red left half and a blue right half, shown 16 wide and 32 high with red on top.
TEST(FrameDecoder, AppliesAJpegsOrientationTag) {
  Image stored(32, 16, Rgb{255, 0, 0});
  for (int32_t x = 0; x < 16; ++x) {
    for (int32_t y = 0; y < 16; ++y) stored.at(x, y) = Rgb{0, 0, 255};
  }
  const std::vector<uint8_t> bytes = samples::withExifOrientation(
      samples::encodeWithQt(samples::toQImage(stored), "jpg", 95), 6);
  PairPtr pair = freshPair();

  const DecodedFrame frame = decodeFrame(bytes, "turned.jpg", *pair);
  storeFrame(frame, bytes, *pair, Side::Left);

  ASSERT_TRUE(frame.verdict.accepted()) << frame.verdict.reason;
  EXPECT_EQ(16, frame.verdict.width);
  EXPECT_EQ(32, frame.verdict.height);
  const std::array<int32_t, kChannels> top = pair->LeftPixels[8][28];
  const std::array<int32_t, kChannels> bottom = pair->LeftPixels[8][3];
  EXPECT_GT(top[2], 200);  // red, within the loss of the JPEG
  EXPECT_LT(top[0], 55);
  EXPECT_GT(bottom[0], 200);  // blue
  EXPECT_LT(bottom[2], 55);
  for (int32_t x = 0; x < 16; ++x) {
    for (int32_t y = 0; y < 32; ++y) {
      ASSERT_EQ(pictureSample(frame.picture, x, y), pair->LeftPixels[x][y]) << x << "," << y;
    }
  }
}

TEST(PictureNamePatterns, ListsEveryReadableTypeOnceInOrder) {
  const std::string patterns = pictureNamePatterns();

  std::vector<std::string> listed;
  std::istringstream words(patterns);
  for (std::string word; words >> word;) listed.push_back(word);
  for (const char* wanted : {"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.pbm", "*.pgm", "*.png",
                             "*.ppm", "*.tif", "*.tiff", "*.webp"}) {
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), wanted)) << wanted;
  }
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(listed.end(), std::adjacent_find(listed.begin(), listed.end()));
  EXPECT_EQ(QImageReader::supportedImageFormats().size(), qsizetype(listed.size()));
}

}  // namespace
}  // namespace stereoprobe::io
