/*
 * Builds the frame reader's starting inputs by encoding small random-dot pictures and then
 * damaging some of them. Truncated files are cut after encoding, while refused forms get altered
 * header fields during it. Each seed carries the verdict expected of it, so a change to what the
 * reader accepts has to be matched here.
 */
#include "fuzz/seed_corpus.h"

#include "tools/samples/bmp_writer.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::fuzz {

namespace {

using samples::BmpFields;
using samples::Image;
using samples::randomDotImage;


// The length must not exceed the file's own, or the resize would append zeros instead of cutting.
std::vector<uint8_t> cutAt(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// The picture stays a plain 4 x 3 one, so the altered fields are what gets the file refused.
Seed refused(std::string name, const BmpFields& fields) {
  return {std::move(name), samples::encodeBmp(randomDotImage(4, 3, 9), fields), false};
}

}  // namespace

std::vector<Seed> seedCorpus() {
  std::vector<Seed> out;
  // Widths 1..8 cover each padding remainder (0..3 bytes a row) twice.
  for (int32_t width = 1; width <= 8; ++width) {
    for (int32_t height : {1, 3}) {
      // The generator seed differs for each size, 83 for 8 x 3, for instance.
      out.push_back({"valid-" + std::to_string(width) + "x" + std::to_string(height),
                     samples::encodeBmp(randomDotImage(width, height, width * 10 + height)), true});
    }
  }
  out.push_back({"valid-13x5", samples::encodeBmp(randomDotImage(13, 5, 2)), true});
  out.push_back({"valid-64x2", samples::encodeBmp(randomDotImage(64, 2, 3)), true});
  // Each limit is reached with the other side at 1, which keeps the file small.
  out.push_back({"valid-2048x1", samples::encodeBmp(randomDotImage(2048, 1, 4)), true});
  out.push_back({"valid-1x1536", samples::encodeBmp(randomDotImage(1, 1536, 5)), true});
  // 5 wide: 16-byte rows; the cut falls inside the third row's second pixel.
  out.push_back(
      {"cut-in-row", cutAt(samples::encodeBmp(randomDotImage(5, 4, 6)), 54 + 2 * 16 + 4), true});
  // 3 wide: 9 sample bytes then 3 padding bytes; the cut falls inside the first row's padding.
  out.push_back(
      {"cut-in-padding", cutAt(samples::encodeBmp(randomDotImage(3, 2, 7)), 54 + 10), true});
  // Still a frame, though it has no sample bytes; cut at 30 bytes, the same picture lacks a whole
  // header and is refused.
  out.push_back({"header-only", cutAt(samples::encodeBmp(randomDotImage(2, 2, 8)), 54), true});
  out.push_back({"cut-in-header", cutAt(samples::encodeBmp(randomDotImage(2, 2, 8)), 30), false});

  BmpFields topDown;
  topDown.overrideHeight = true;
  topDown.heightField = -3;
  out.push_back(refused("top-down", topDown));
  BmpFields tooWide;
  tooWide.overrideWidth = true;
  // One past the widest frame allowed.
  tooWide.widthField = 2049;
  out.push_back(refused("too-wide", tooWide));
  BmpFields bits32;
  bits32.bitsPerPixel = 32;
  out.push_back(refused("bits-32", bits32));
  BmpFields compressed;
  compressed.compression = 1;
  out.push_back(refused("compressed", compressed));
  BmpFields palette;
  palette.coloursUsed = 2;
  // Leaves room for two four-byte colour entries after the header.
  palette.pixelOffset = 54 + 8;
  out.push_back(refused("colour-table", palette));
  BmpFields v5;
  v5.pixelOffset = 138;
  out.push_back(refused("offset-138", v5));
  BmpFields signature;
  signature.signature[1] = 'A';
  out.push_back(refused("signature-BA", signature));
  return out;
}

}  // namespace stereoprobe::fuzz
