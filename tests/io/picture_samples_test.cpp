/*
 * Checks that pictures in many QImage formats are turned into blue, green, red samples, both in
 * the column-first arrays of a frame pair and in row-wise planes. The tests build a picture in a
 * given format, run storePictureSamples on it, and compare with a known image or with
 * pictureSample, which reads one pixel at a time. Sample rows count from the bottom, so row 0 is
 * the picture's last line. Where stray writes matter, the target is first filled with a sentinel
 * one column and one row beyond the picture.
 */
#include "io/picture_samples.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QRgba64>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::io {
namespace {

using samples::Image;
using samples::Rgb;

constexpr int32_t kSentinel = -5;  // no picture gives it: any sample holding it was not written
// More than two bands of 16 rows with a short last one, and an odd width.
constexpr int32_t kWidth = 37;
// Bands of 16, 16 and 3 rows.
constexpr int32_t kHeight = 35;

// The loops run to kWidth and kHeight inclusive, which adds the outer column and row that
// differences() later expects untouched. The arrays must therefore be larger than the picture in
// both directions.
PairPtr sentinelPair() {
  PairPtr pair = allocateZeroedPair();
  for (int32_t x = 0; x <= kWidth; ++x) {
    for (int32_t y = 0; y <= kHeight; ++y) {
      pair->LeftPixels[x][y] = {kSentinel, kSentinel, kSentinel};
    }
  }
  return pair;
}

// "" when the samples hold the image inside it and the sentinel in the ring just outside.
std::string differences(const FrameSamples& samples, const Image& expected) {
  for (int32_t x = 0; x <= expected.width(); ++x) {
    for (int32_t y = 0; y <= expected.height(); ++y) {
      const bool inside = x < expected.width() && y < expected.height();
      // The test on inside keeps at() from being called for the ring, which lies outside the
      // image.
      const Rgb pixel = inside ? expected.at(x, y) : Rgb{};
      const std::array<int32_t, kChannels> want =
          inside ? std::array<int32_t, kChannels>{pixel.blue, pixel.green, pixel.red}
                 : std::array<int32_t, kChannels>{kSentinel, kSentinel, kSentinel};
      // Stops at the first mismatch, going column by column, so a failure prints one position and
      // not thousands.
      if (samples[x][y] != want) {
        std::ostringstream out;
        out << "[" << x << "][" << y << "] holds " << samples[x][y][0] << "," << samples[x][y][1]
            << "," << samples[x][y][2];
        return out.str();
      }
    }
  }
  return {};
}

Image dots() { return samples::randomDotImage(kWidth, kHeight, 9); }

// Takes green as the grey value instead of a weighted mix; the 16-bit grey form below is built
// from green too, so the two must stay in step.
Image grey(const Image& image) {
  Image result = image;
  for (int32_t x = 0; x < image.width(); ++x) {
    for (int32_t y = 0; y < image.height(); ++y) {
      const uint8_t value = image.at(x, y).green;
      result.at(x, y) = {value, value, value};
    }
  }
  return result;
}

// Whether a 16-bit channel is stored a hair below or above the half-way point between two
// 8-bit values: v = 257c + 128 must give c, v = 257c + 129 must give c + 1. Truncation gives c
// for both, Qt's own conversion c + 1 for both.
bool above(int32_t x, int32_t y) { return (x + y) % 2 == 1; }

uint16_t sixteen(uint8_t value, int32_t x, int32_t y) {
  // Capping at 254 leaves room for c + 1 to be a valid 8-bit value. For 100 the stored word is
  // 25828 where above() is false and must read as 100; where it is true the word is 25829 and must
  // read as 101. A value of 255 is treated as 254, giving 65406 or 65407.
  const int32_t c = std::min<int32_t>(value, 254);
  return static_cast<uint16_t>(257 * c + 128 + (above(x, y) ? 1 : 0));
}

// The expected reading of what sixteen() stores at the same place; both need the same cap and the
// same above() test.
uint8_t rounded(uint8_t value, int32_t x, int32_t y) {
  return static_cast<uint8_t>(std::min<int32_t>(value, 254) + (above(x, y) ? 1 : 0));
}

// The image's rows in `format`, set word by word from (x, y) -> stored pixel.
template <typename Pixel>
QImage rawPicture(QImage::Format format, Pixel pixel) {
  QImage picture(kWidth, kHeight, format);
  for (int32_t y = 0; y < kHeight; ++y) {
    // Flips the row, so callers can give y counted from the bottom, as in Image and the samples.
    // The callback gets the start of the line and finds its own byte offset from x.
    uchar* line = picture.scanLine(kHeight - 1 - y);
    for (int32_t x = 0; x < kWidth; ++x) pixel(line, x, y);
  }
  return picture;
}

// Tests that compare with pictureSample do not look at expected, and the forms they add carry an
// empty 0 x 0 image there.
struct Form {
  std::string name;
  QImage picture;
  Image expected;
};

std::vector<Form> storedForms() {
  const Image image = dots();
  std::vector<Form> forms;
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_RGBX8888, QImage::Format_RGB888,
        QImage::Format_BGR888}) {
    forms.push_back({"8-bit form " + std::to_string(format), samples::toQImage(image, format),
                     image});
  }
  forms.push_back({"grey 8", samples::toQImage(grey(image), QImage::Format_Grayscale8),
                   grey(image)});
  // Stored colour under any alpha, 0 included; a premultiplied form as it is stored.
  auto straight = [&](uchar* line, int32_t x, int32_t y) {
    const Rgb p = image.at(x, y);
    const QRgb word = qRgba(p.red, p.green, p.blue, samples::bmpFormAlpha(x, y));
    // ARGB32 is a native 32-bit word, so the whole word is copied; memcpy does this without
    // casting the byte pointer to another type.
    std::memcpy(line + 4 * x, &word, 4);
  };
  forms.push_back({"ARGB32", rawPicture(QImage::Format_ARGB32, straight), image});
  forms.push_back({"ARGB32 premultiplied", rawPicture(QImage::Format_ARGB32_Premultiplied,
                                                     [&](uchar* line, int32_t x, int32_t y) {
                                                       const Rgb p = image.at(x, y);
                                                       // A premultiplied colour is valid only if no channel
                                                       // exceeds alpha, so the largest channel is the
                                                       // smallest alpha allowed: (10, 200, 30) gets 200.
                                                       // The expected image holds the stored channels, so a
                                                       // reader that divides by alpha would fail.
                                                       const int a = std::max(
                                                           {p.red, p.green, p.blue});
                                                       const QRgb word =
                                                           qRgba(p.red, p.green, p.blue, a);
                                                       std::memcpy(line + 4 * x, &word, 4);
                                                     }),
                   image});
  forms.push_back({"RGBA8888", rawPicture(QImage::Format_RGBA8888,
                                          [&](uchar* line, int32_t x, int32_t y) {
                                            const Rgb p = image.at(x, y);
                                            // Unlike ARGB32, this format is defined byte by byte
                                            // as red, green, blue, alpha. Alpha 0 shows that a
                                            // fully transparent pixel still gives its colour.
                                            const uchar bytes[4] = {p.red, p.green, p.blue, 0};
                                            std::memcpy(line + 4 * x, bytes, 4);
                                          }),
                   image});

  Image rounded16 = image;
  Image roundedGrey = grey(image);
  for (int32_t x = 0; x < kWidth; ++x) {
    for (int32_t y = 0; y < kHeight; ++y) {
      const Rgb p = image.at(x, y);
      // Rgb lists blue first, hence the order of the three values.
      rounded16.at(x, y) = {rounded(p.blue, x, y), rounded(p.green, x, y), rounded(p.red, x, y)};
      const uint8_t g = rounded(p.green, x, y);
      roundedGrey.at(x, y) = {g, g, g};
    }
  }
  auto channels16 = [&](uint16_t alpha) {
    // Alpha is captured by value because the parameter is gone once the lambda is returned; image
    // may be held by reference since it outlives the calls in this function.
    return [&image, alpha](uchar* line, int32_t x, int32_t y) {
      const Rgb p = image.at(x, y);
      const QRgba64 colour = QRgba64::fromRgba64(sixteen(p.red, x, y), sixteen(p.green, x, y),
                                                 sixteen(p.blue, x, y), alpha);
      std::memcpy(line + 8 * x, &colour, 8);
    };
  };
  forms.push_back({"RGBX64", rawPicture(QImage::Format_RGBX64, channels16(0xffff)), rounded16});
  // Alpha 0 must not blacken the colours here either.
  forms.push_back({"RGBA64 transparent", rawPicture(QImage::Format_RGBA64, channels16(0)),
                   rounded16});
  // At full alpha, premultiplied and straight values are equal, so the same expected image
  // applies.
  forms.push_back({"RGBA64 premultiplied",
                   rawPicture(QImage::Format_RGBA64_Premultiplied, channels16(0xffff)),
                   rounded16});
  forms.push_back({"grey 16", rawPicture(QImage::Format_Grayscale16,
                                         [&](uchar* line, int32_t x, int32_t y) {
                                           const uint16_t v = sixteen(image.at(x, y).green, x, y);
                                           std::memcpy(line + 2 * x, &v, 2);
                                         }),
                   roundedGrey});
  return forms;
}

TEST(PictureSamples, EveryStoredFormGivesItsBlueGreenRedAndWritesNothingBeyond) {
  for (const Form& form : storedForms()) {
    SCOPED_TRACE(form.name);
    // A fresh pair for each form, or samples left by the form before could hide ones that were not
    // written.
    PairPtr pair = sentinelPair();

    storePictureSamples(form.picture, pair->LeftPixels);

    EXPECT_EQ("", differences(pair->LeftPixels, form.expected));
  }
}

// Palette entries in a table of four, an index past its end, and a two-colour picture.
TEST(PictureSamples, PalettesGiveTheirColoursAndBlackPastTheTable) {
  // The third entry has alpha 0 and is still expected as 1, 2, 3.
  const QList<QRgb> table = {qRgb(10, 20, 30), qRgb(200, 100, 50), qRgba(1, 2, 3, 0),
                             qRgb(255, 255, 255)};
  QImage indexed(kWidth, kHeight, QImage::Format_Indexed8);
  indexed.setColorTable(table);
  QImage mono(kWidth, kHeight, QImage::Format_Mono);
  mono.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
  Image indexedExpected(kWidth, kHeight);
  Image monoExpected(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t index = (x * 3 + y) % 6;  // 4 and 5 lie past the table
      indexed.scanLine(kHeight - 1 - y)[x] = uchar(index);  // setPixel refuses 4 and 5
      // The index is tested before the table is read, since 4 and 5 have no entry; the expected
      // colour for them is black.
      const QRgb colour = index < 4 ? table[index] : qRgb(0, 0, 0);
      indexedExpected.at(x, y) = {uint8_t(qBlue(colour)), uint8_t(qGreen(colour)),
                                  uint8_t(qRed(colour))};
      mono.setPixel(x, kHeight - 1 - y, uint32_t(index % 2));
      // Blue comes first in Rgb, so {30, 20, 10} is the table's qRgb(10, 20, 30).
      monoExpected.at(x, y) = index % 2 == 0 ? Rgb{30, 20, 10} : Rgb{50, 100, 200};
    }
  }
  const Form kForms[] = {{"indexed", indexed, indexedExpected}, {"mono", mono, monoExpected}};

  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    PairPtr pair = sentinelPair();

    storePictureSamples(form.picture, pair->LeftPixels);

    EXPECT_EQ("", differences(pair->LeftPixels, form.expected));
  }
}

// The band transposition against the one-pixel reading of the same rule, also for the forms Qt
// converts first.
TEST(PictureSamples, TransposedSamplesEqualThePixelByPixelReading) {
  std::vector<Form> forms = storedForms();
  const QImage rgb = samples::toQImage(dots());
  // These conversions drop or reshape colour bits, so the original dots are no valid expectation;
  // pictureSample on the converted picture is the reference instead.
  for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_ARGB8565_Premultiplied,
                                      QImage::Format_RGB444, QImage::Format_RGBX16FPx4}) {
    forms.push_back(
        {"converted form " + std::to_string(format), rgb.convertToFormat(format), Image(0, 0)});
  }

  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    PairPtr pair = allocateZeroedPair();

    storePictureSamples(form.picture, pair->LeftPixels);

    for (int32_t x = 0; x < kWidth; ++x) {
      for (int32_t y = 0; y < kHeight; ++y) {
        // The ASSERT ends the test at the first difference, with the column and row in the
        // message.
        ASSERT_EQ(pictureSample(form.picture, x, y), pair->LeftPixels[x][y]) << x << "," << y;
      }
    }
  }
}

// The engine's planes, which the command-line tools decode into, row by row: every form, the
// palettes and the forms Qt converts first, against the one-pixel reading.
TEST(PictureSamples, PlanesHoldThePixelByPixelReadingOfEveryForm) {
  std::vector<Form> forms = storedForms();
  const QImage rgb = samples::toQImage(dots());
  for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGBX16FPx4}) {
    forms.push_back({"converted form " + std::to_string(format), rgb.convertToFormat(format), Image(0, 0)});
  }
  QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
  indexed.scanLine(3)[4] = uchar(indexed.colorCount());  // past the table: black
  forms.push_back({"indexed", indexed, Image(0, 0)});
  forms.push_back({"mono", rgb.convertToFormat(QImage::Format_Mono), Image(0, 0)});

  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // Starts without a size: storePictureSamples has to set width and height from the picture, and
    // the two ASSERTs check them before any row is read.
    FramePlanes planes;

    storePictureSamples(form.picture, planes);

    ASSERT_EQ(kWidth, planes.width());
    ASSERT_EQ(kHeight, planes.height());
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int32_t y = 0; y < kHeight; ++y) {
        // Planes 0, 1 and 2 are blue, green and red, and each row is indexed by x, whereas the
        // pair's arrays take x first.
        const std::array<int32_t, kChannels> stored = {planes.row(0, y)[x], planes.row(1, y)[x],
                                                       planes.row(2, y)[x]};
        ASSERT_EQ(pictureSample(form.picture, x, y), stored) << x << "," << y;
      }
    }
  }
}

// A picture above a quarter million pixels has its columns shared among threads; an odd
// width puts the seam in an odd place. Every column must be written once, right, and no more.
TEST(PictureSamples, ALargePictureSharedAmongThreadsGivesEverySampleOnce) {
  constexpr int32_t kLargeWidth = 1031;
  constexpr int32_t kLargeHeight = 263;
  const QImage rgb = samples::toQImage(samples::randomDotImage(kLargeWidth, kLargeHeight, 4));
  // 1031 x 263 is 271153 pixels, above the quarter million. The second picture has 2 bytes per
  // pixel, so the split into columns is also tried with a different pixel size.
  const QImage kPictures[] = {rgb, rgb.convertToFormat(QImage::Format_Grayscale16)};

  for (const QImage& picture : kPictures) {
    SCOPED_TRACE(picture.format());
    PairPtr pair = allocateZeroedPair();
    for (int32_t x = 0; x <= kLargeWidth; ++x) {
      for (int32_t y = 0; y <= kLargeHeight; ++y) {
        // Covers the whole picture and the ring around it, so a column skipped at a seam stays at
        // the sentinel and a column written past the edge loses it.
        pair->LeftPixels[x][y] = {kSentinel, kSentinel, kSentinel};
      }
    }

    storePictureSamples(picture, pair->LeftPixels);

    for (int32_t x = 0; x <= kLargeWidth; ++x) {
      for (int32_t y = 0; y <= kLargeHeight; ++y) {
        // Inside the picture the one-pixel reading is the reference; in the ring the sentinel must
        // remain. The bounds are tested first, so pictureSample is not asked for a pixel outside
        // the picture.
        const std::array<int32_t, kChannels> want =
            x < kLargeWidth && y < kLargeHeight
                ? pictureSample(picture, x, y)
                : std::array<int32_t, kChannels>{kSentinel, kSentinel, kSentinel};
        ASSERT_EQ(want, pair->LeftPixels[x][y]) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace stereoprobe::io
