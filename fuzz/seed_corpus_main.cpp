// stereoprobe-fuzz-seeds DIR: writes the frame reader's seed corpus, small files that reach
// every branch of the reader at once, so the fuzzer spends its time on their neighbours.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/samples/bmp_writer.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe::samples;

// Small random-dot frames keep each input short: the fuzzer's speed falls with input length.
Image dots(int32_t width, int32_t height, uint32_t seed) {
  RandomDotSpec spec;
  spec.width = width;
  spec.height = height;
  spec.seed = seed;
  spec.squareSize = 0;
  return randomDotPair(spec).left;
}

std::vector<uint8_t> cutAt(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  // Widths 1..8 cover each padding remainder (0..3 bytes a row) twice.
  for (int32_t width = 1; width <= 8; ++width) {
    for (int32_t height : {1, 3}) {
      out.push_back({"valid-" + std::to_string(width) + "x" + std::to_string(height),
                     encodeBmp(dots(width, height, width * 10 + height))});
    }
  }
  out.push_back({"valid-13x5", encodeBmp(dots(13, 5, 2))});
  out.push_back({"valid-64x2", encodeBmp(dots(64, 2, 3))});
  out.push_back({"valid-2048x1", encodeBmp(dots(2048, 1, 4))});
  out.push_back({"valid-1x1536", encodeBmp(dots(1, 1536, 5))});
  // 5 wide: 16-byte rows; the cut falls inside the third row's second pixel.
  out.push_back({"cut-in-row", cutAt(encodeBmp(dots(5, 4, 6)), 54 + 2 * 16 + 4)});
  // 3 wide: 9 sample bytes then 3 padding bytes; the cut falls inside the first row's padding.
  out.push_back({"cut-in-padding", cutAt(encodeBmp(dots(3, 2, 7)), 54 + 10)});
  out.push_back({"header-only", cutAt(encodeBmp(dots(2, 2, 8)), 54)});
  out.push_back({"cut-in-header", cutAt(encodeBmp(dots(2, 2, 8)), 30)});

  BmpFields topDown;
  topDown.overrideHeight = true;
  topDown.heightField = -3;
  out.push_back({"top-down", encodeBmp(dots(4, 3, 9), topDown)});
  BmpFields tooWide;
  tooWide.overrideWidth = true;
  tooWide.widthField = 2049;
  out.push_back({"too-wide", encodeBmp(dots(2, 2, 10), tooWide)});
  BmpFields bits32;
  bits32.bitsPerPixel = 32;
  out.push_back({"bits-32", encodeBmp(dots(2, 2, 11), bits32)});
  BmpFields compressed;
  compressed.compression = 1;
  out.push_back({"compressed", encodeBmp(dots(2, 2, 12), compressed)});
  BmpFields palette;
  palette.coloursUsed = 2;
  palette.pixelOffset = 54 + 8;
  out.push_back({"colour-table", encodeBmp(dots(2, 2, 13), palette)});
  BmpFields v5;
  v5.pixelOffset = 138;
  out.push_back({"offset-138", encodeBmp(dots(2, 2, 14), v5)});
  BmpFields signature;
  signature.signature[1] = 'A';
  out.push_back({"signature-BA", encodeBmp(dots(2, 2, 15), signature)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: stereoprobe-fuzz-seeds DIR (an existing directory)\n", stderr);
    return 2;
  }
  try {
    for (const Seed& seed : seeds()) writeFile(std::string(argv[1]) + "/" + seed.name + ".bmp", seed.bytes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-fuzz-seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
