/*
 * Builds inputs for the decoder tests and checks their results. A test decodes into a pair from
 * freshPair, then passes it with the expected picture to differences, whose empty result means a
 * match.
 */
#include "tests/io/decoder_fixtures.h"

#include <array>
#include <sstream>

#include "tools/samples/random_dot.h"

namespace stereoprobe::io::fixtures {

using samples::Image;
using samples::Rgb;

PairPtr freshPair() {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  return pair;
}

Image fewColours(int32_t width, int32_t height, uint32_t seed) {
  Image image = samples::randomDotImage(width, height, seed);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      Rgb& p = image.at(x, y);
      // Integer division gives 0 to 5, so 42 becomes 0, 43 becomes 50 and 255 becomes 250.
      p = {uint8_t(p.blue / 43 * 50), uint8_t(p.green / 43 * 50), uint8_t(p.red / 43 * 50)};
    }
  }
  return image;
}

std::string differences(const TStereoPair& pair, Side side, const Image& expected) {
  const FrameSamples& samples = samplesOf(pair, side);
  // Walks column by column; samples outside the expected image are not compared.
  for (int32_t x = 0; x < expected.width(); ++x) {
    for (int32_t y = 0; y < expected.height(); ++y) {
      const Rgb p = expected.at(x, y);
      const std::array<int32_t, kChannels> want = {p.blue, p.green, p.red};
      if (samples[x][y] != want) {
        std::ostringstream out;
        out << "[" << x << "][" << y << "] holds " << samples[x][y][0] << "," << samples[x][y][1]
            << "," << samples[x][y][2] << ", not " << want[0] << "," << want[1] << "," << want[2];
        return out.str();
      }
    }
  }
  return {};
}

}  // namespace stereoprobe::io::fixtures
