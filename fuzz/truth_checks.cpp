/*
 * Decodes ground-truth files a second time by short, literal code and compares the result with the
 * real reader's, bit for bit. An accepted input is read again as PFM or PNG, then given back to
 * the reader with its own size and an explicit scale, and last with a wrong size that must be
 * refused. Both plain readers hand over unscaled values, bottom row first, so one comparison
 * serves both formats and both scales. The seeds at the end are small maps in these formats.
 */
#include "fuzz/truth_checks.h"

#include <QByteArray>
#include <QImage>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "io/ground_truth.h"
#include "io/map_files.h"

namespace stereoprobe::fuzz {

namespace {

constexpr const char* kName = "fuzz-input";
constexpr size_t kPngBitDepthAt = 24;  // signature 8, IHDR length 4, type 4, width 4, height 4

// Stored values as the file holds them, before any scale; unknown ones NaN.
struct Plain {
  std::vector<double> stored;  // bottom row first
  // The divisor that applies when the caller names no scale.
  double defaultScale = 1;
};

std::vector<std::string> headerTokens(std::span<const uint8_t> bytes, size_t count) {
  std::vector<std::string> tokens;
  std::string token;
  // A token counts only once white space follows it, so an unfinished one at the end of the input
  // is dropped. Runs of white space yield no empty tokens, which is why the caller may look at a
  // token's first character.
  for (size_t k = 0; k < bytes.size() && tokens.size() < count; ++k) {
    const char c = static_cast<char>(bytes[k]);
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  return tokens;
}

std::optional<Plain> plainPfm(std::span<const uint8_t> bytes, int32_t width, int32_t height) {
  const std::vector<std::string> tokens = headerTokens(bytes, 4);
  const size_t channels = bytes[1] == 'F' ? 3 : 1;
  const size_t pixels = size_t(width) * size_t(height);
  const size_t needed = pixels * channels * 4;
  if (tokens.size() < 4 || std::strtol(tokens[1].c_str(), nullptr, 10) != width ||
      std::strtol(tokens[2].c_str(), nullptr, 10) != height || bytes.size() < needed) {
    return std::nullopt;
  }
  // Only the sign of the scale field is used, and it gives the byte order; its size does not
  // change the values.
  const bool littleEndian = tokens[3][0] == '-';
  // The samples are taken from the end of the file, so the header's exact length need not be
  // known: a 5 x 3 grey map is the last 60 bytes.
  const uint8_t* data = bytes.data() + (bytes.size() - needed);
  Plain plain;
  for (size_t k = 0; k < pixels; ++k) {
    uint32_t bits = 0;
    for (size_t b = 0; b < 4; ++b) {
      // Steps over whole pixels, so a colour file contributes only its first channel.
      const uint32_t byte = data[k * channels * 4 + b];
      bits |= littleEndian ? byte << (8 * b) : byte << (8 * (3 - b));
    }
    const float value = std::bit_cast<float>(bits);
    // Infinities and NaNs both mean unknown. PFM already stores the bottom row first, so no flip
    // is needed.
    plain.stored.push_back(std::isfinite(value) ? value : NAN);
  }
  return plain;
}

std::optional<Plain> plainPng(std::span<const uint8_t> bytes, int32_t width, int32_t height) {
  const QImage decoded = QImage::fromData(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), "PNG");
  if (decoded.isNull() || decoded.width() != width || decoded.height() != height ||
      bytes.size() <= kPngBitDepthAt) {
    return std::nullopt;
  }
  // Taken from the file's own header, because after the conversion below 8-bit and 16-bit pictures
  // look alike.
  const bool sixteen = bytes[kPngBitDepthAt] == 16;
  const QImage wide = decoded.convertToFormat(QImage::Format_RGBA64);
  Plain plain;
  plain.defaultScale = sixteen ? 256 : 1;
  for (int32_t y = 0; y < height; ++y) {
    // PNG rows run from the top down, so they are read in reverse to match the bottom-first order.
    const auto* line = reinterpret_cast<const QRgba64*>(wide.constScanLine(height - 1 - y));
    for (int32_t x = 0; x < width; ++x) {
      // Widening to 16 bits multiplies an 8-bit value by 257, and the division undoes it exactly:
      // 200 becomes 51400 and then 200 again.
      const uint32_t value = sixteen ? line[x].red() : line[x].red() / 257u;
      // Zero marks an unknown pixel. A 16-bit 512 is kept as 512 here and becomes 2.0 when divided
      // by the default scale of 256.
      plain.stored.push_back(value == 0 ? NAN : double(value));
    }
  }
  return plain;
}

std::vector<uint32_t> expectedBits(const Plain& plain, double scale) {
  std::vector<uint32_t> bits;
  for (const double v : plain.stored) {
    // The division is done in double and rounded to float once. Every NaN becomes the same bit
    // pattern, since NaNs never compare equal as floats and may differ in their payload.
    bits.push_back(std::bit_cast<uint32_t>(std::isnan(v) ? std::numeric_limits<float>::quiet_NaN()
                                                          : static_cast<float>(v / scale)));
  }
  return bits;
}

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float v : values) {
    bits.push_back(std::bit_cast<uint32_t>(std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : v));
  }
  return bits;
}

std::string checkRefusal(const io::TruthLoad& load) {
  const std::string start = std::string("cannot read ") + kName + ": ";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  if (load.reason.rfind(start, 0) != 0) return "a refusal's reason does not name the file: " + load.reason;
  if (load.reason.find('\n') != std::string::npos) return "a refusal's reason has a line break";
  return "";
}

}  // namespace

std::string checkTruthReader(std::span<const uint8_t> bytes) {
  const io::TruthLoad load = io::decodeGroundTruth(bytes, kName);
  if (!load.loaded()) return checkRefusal(load);
  const engine::GroundTruth& truth = *load.truth;
  if (truth.width < 1 || truth.height < 1 || truth.width > io::kMaxTruthWidth ||
      truth.height > io::kMaxTruthHeight) {
    return "accepted a size outside the limits";
  }
  if (truth.disparity.size() != size_t(truth.width) * size_t(truth.height)) {
    return "accepted with another number of values than width x height";
  }
  // The first byte is enough to tell the formats apart, as a PNG signature does not begin with
  // 'P'.
  const bool pfm = bytes[0] == 'P';
  const std::optional<Plain> plain = pfm ? plainPfm(bytes, truth.width, truth.height)
                                         : plainPng(bytes, truth.width, truth.height);
  if (!plain) return "accepted what a plain reading cannot read at that size";
  if (expectedBits(*plain, plain->defaultScale) != bitsOf(truth.disparity)) {
    return "a value differs from the plain reading";
  }

  // The same bytes with the frames' size, another size, and an explicit scale.
  io::TruthOptions options;
  options.expectedSize = io::TruthSize{truth.width, truth.height};
  // Derived from the input's length, so a replay uses the same scale. It runs from 1 to 2.5 in
  // quarters: 79 bytes leave remainder 2 and give 1.5.
  options.scale = 1 + double(bytes.size() % 7) / 4;
  const io::TruthLoad scaled = io::decodeGroundTruth(bytes, kName, options);
  if (!scaled.loaded()) return "refused at its own size: " + scaled.reason;
  // The explicit scale takes the default's place and is not multiplied with it, so a 16-bit PNG is
  // no longer divided by 256.
  if (expectedBits(*plain, *options.scale) != bitsOf(scaled.truth->disparity)) {
    return "an explicit scale does not divide every value";
  }
  // One column more is enough for a mismatch; the height and the scale stay as they were.
  options.expectedSize->width += 1;
  const io::TruthLoad wrongSize = io::decodeGroundTruth(bytes, kName, options);
  if (wrongSize.loaded()) return "accepted at another size than the frames'";
  return checkRefusal(wrongSize);
}

std::vector<TruthSeed> truthSeeds() {
  const int32_t w = 5;
  const int32_t h = 3;
  std::vector<float> map;
  // Every fourth value is unknown, at k = 3, 7 and 11; the others rise in steps of 0.75 up to 10.5
  // at k = 14.
  for (int32_t k = 0; k < w * h; ++k) map.push_back(k % 4 == 3 ? INFINITY : 0.75f * float(k));
  std::vector<TruthSeed> seeds;
  seeds.push_back({"grey-little.pfm", io::encodePfm(map, w, h)});
  // The same values big-endian, and as a colour file whose other channels are noise.
  std::vector<uint8_t> big = {'P', 'f', '\n', '5', ' ', '3', '\n', '1', '\n'};
  // The size is spelled out in both headers and must follow w and h if they change.
  std::vector<uint8_t> colour = {'P', 'F', '\n', '5', ' ', '3', '\n', '-', '1', '\n'};
  for (const float v : map) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int b = 3; b >= 0; --b) big.push_back(uint8_t(bits >> (8 * b)));
    // The channels after the first hold a NaN and 1.0, so a reader that took the wrong one would
    // give different values.
    for (const uint32_t c : {bits, 0x7fc00001u, 0x3f800000u}) {
      for (int b = 0; b < 4; ++b) colour.push_back(uint8_t(c >> (8 * b)));
    }
  }
  seeds.push_back({"grey-big.pfm", big});
  seeds.push_back({"colour-little.pfm", colour});
  seeds.push_back({"kitti.png", io::encodePng(io::kittiImage(map, w, h))});
  seeds.push_back({"colour8.png", io::encodePng(io::disparityColourImage(map, w, h, 0, 10))});
  QImage grey(w, h, QImage::Format_Grayscale8);
  for (int32_t y = 0; y < h; ++y) {
    // Peaks at 4 * 50 + 2 = 202, which fits a byte, and gives 0, an unknown pixel, at x = 0, y =
    // 0.
    for (int32_t x = 0; x < w; ++x) grey.scanLine(y)[x] = uint8_t(x * 50 + y);
  }
  seeds.push_back({"grey8.png", io::encodePng(grey)});
  return seeds;
}

}  // namespace stereoprobe::fuzz
