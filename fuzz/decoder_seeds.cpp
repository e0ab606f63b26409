/*
 * Builds small picture files in memory as a starting corpus for fuzzing the decoder. Nearly all
 * come from one 5 x 4 picture of few colours, converted to different pixel forms and encoded by Qt
 * or by the samples' own BMP and GIF writers; others are cut short, claim a huge size or hold
 * nothing.
 */
#include "fuzz/decoder_seeds.h"

#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::fuzz {

namespace {

using samples::encodeBmpForm;
using samples::encodeWithQt;
using samples::Image;

// Few colours, so that every palette form can hold them.
Image fewColours(int32_t width, int32_t height, uint32_t seed) {
  Image image = samples::randomDotImage(width, height, seed);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      samples::Rgb& p = image.at(x, y);
      // Keeping the top two bits leaves the levels 0, 64, 128 and 192, so 200 becomes 192 and
      // there are at most 64 colours.
      p = {uint8_t(p.blue & 0xc0), uint8_t(p.green & 0xc0), uint8_t(p.red & 0xc0)};
    }
  }
  return image;
}

// The minimum keeps resize from lengthening the file with zeros when the cut lies past its end.
std::vector<uint8_t> cutAt(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(std::min(length, bytes.size()));
  return bytes;
}

}  // namespace

std::vector<Seed> decoderSeedCorpus() {
  const Image image = fewColours(5, 4, 1);
  const QImage rgb = samples::toQImage(image);
  const QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
  const std::vector<uint8_t> png = encodeWithQt(rgb, "png");
  // 17 x 3 does not fill whole 8 x 8 JPEG blocks, so the decoder has to crop partial ones.
  const std::vector<uint8_t> jpeg = encodeWithQt(samples::toQImage(fewColours(17, 3, 2)), "jpg");
  // bmp-exact-cut keeps the 54 header bytes, one stored row (5 pixels of 3 bytes, padded from 15
  // to 16) and 5 bytes of the next, so the data ends inside that row's second pixel.
  return {
      {"png-rgb", png, true},
      {"png-alpha", encodeWithQt(rgb.convertToFormat(QImage::Format_ARGB32), "png"), true},
      {"png-grey", encodeWithQt(grey, "png"), true},
      {"png-palette", encodeWithQt(rgb.convertToFormat(QImage::Format_Indexed8), "png"), true},
      {"png-16-bit", encodeWithQt(rgb.convertToFormat(QImage::Format_RGBX64), "png"), true},
      {"png-16-bit-grey", encodeWithQt(rgb.convertToFormat(QImage::Format_Grayscale16), "png"),
       true},
      {"png-cut", cutAt(png, png.size() / 2), false},
      {"png-claiming-60000x60000", samples::pngOverNoPixels(60000, 60000), false},
      {"jpeg", jpeg, true},
      {"jpeg-turned", samples::withExifOrientation(jpeg, 6), true},
      {"jpeg-cut", cutAt(jpeg, 40), false},
      {"tiff", encodeWithQt(rgb, "tiff"), true},
      {"tiff-16-bit", encodeWithQt(rgb.convertToFormat(QImage::Format_RGBX64), "tiff"), true},
      {"webp-lossless", encodeWithQt(rgb, "webp", 100), true},
      {"webp", encodeWithQt(rgb, "webp", 50), true},
      {"ppm", encodeWithQt(rgb, "ppm"), true},
      {"pgm", encodeWithQt(grey, "pgm"), true},
      {"pbm", encodeWithQt(rgb.convertToFormat(QImage::Format_Mono), "pbm"), true},
      {"gif-two-frames", samples::encodeGif({image, fewColours(5, 4, 3)}), true},
      {"bmp-v5-32-bit", encodeBmpForm(image, {.infoBytes = 124, .bitsPerPixel = 32}), true},
      {"bmp-v4-24-bit", encodeBmpForm(image, {.infoBytes = 108}), true},
      {"bmp-32-bit", encodeBmpForm(image, {.bitsPerPixel = 32}), true},
      {"bmp-palette", encodeBmpForm(image, {.bitsPerPixel = 8}), true},
      {"bmp-rle8", encodeBmpForm(image, {.bitsPerPixel = 8, .rle8 = true}), true},
      {"bmp-top-down", encodeBmpForm(image, {.topDown = true}), true},
      {"bmp-exact-cut", cutAt(samples::encodeBmp(image), 54 + 16 + 5), true},
      {"empty", {}, false},
  };
}

}  // namespace stereoprobe::fuzz
