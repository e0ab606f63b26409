// libFuzzer entry point for the comparison table: any frame size within the limits, any 32-bit
// aims (the command line takes them as typed) and any radius, against a literal reading of the
// table's definition. Every sample of both arrays, inside the frame and beyond it, holds a value
// of its own, so a read outside the shared size shows as a wrong cell, and a read outside the
// arrays is caught by ASan.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shift_table.h"
#include "core/stereo_pair.h"
#include "tests/support/reference_table.h"

namespace {

using namespace stereoprobe;

struct Input {
  int32_t width;
  int32_t height;
  FramePoint leftAim;
  FramePoint rightAim;
  int32_t radius;
};
constexpr size_t kInputBytes = 4 + 4 + 4 * 4 + 4;

int32_t take32(const uint8_t*& data) {
  uint32_t bits = 0;
  std::memcpy(&bits, data, sizeof bits);
  data += sizeof bits;
  return static_cast<int32_t>(bits);
}

Input parse(const uint8_t* data) {
  Input in{};
  in.width = 1 + static_cast<int32_t>(static_cast<uint32_t>(take32(data)) % kMaxFrameWidth);
  in.height = 1 + static_cast<int32_t>(static_cast<uint32_t>(take32(data)) % kMaxFrameHeight);
  in.leftAim = {take32(data), take32(data)};
  in.rightAim = {take32(data), take32(data)};
  in.radius = take32(data);
  return in;
}

// Samples 0..255 and -1, as loads store them, different from pixel to pixel and side to side.
const TStereoPair& filledPair() {
  static const PairPtr pair = [] {
    PairPtr made = allocateZeroedPair();
    initialisePair(*made);
    uint32_t state = 12345;
    for (FrameSamples* samples : {&made->LeftPixels, &made->RightPixels}) {
      int32_t* sample = &(*samples)[0][0][0];
      for (size_t k = 0; k < size_t{kMaxFrameWidth} * kMaxFrameHeight * kChannels; ++k) {
        state = state * 1664525u + 1013904223u;
        sample[k] = static_cast<int32_t>(state >> 24) % 257 - 1;
      }
    }
    return made;
  }();
  return *pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[kInputBytes] = {};  // a short input reads as if zeros followed it
  if (size > 0) std::memcpy(bytes, data, std::min(size, kInputBytes));
  const Input in = parse(bytes);
  TStereoPair& pair = const_cast<TStereoPair&>(filledPair());
  pair.FrameWidth = in.width;
  pair.FrameHeight = in.height;

  const ShiftTable table = compareNeighbourhoods(pair, in.leftAim, in.rightAim, in.radius);

  for (int32_t line = 0; line < kTableSide; ++line) {
    for (int32_t column = 0; column < kTableSide; ++column) {
      const int32_t n = kShiftLimit - line;
      const int32_t i = column - kShiftLimit;
      const int32_t expected = testing::referenceCell(
          pair, in.leftAim, in.rightAim, std::clamp(in.radius, kMinRadius, kMaxRadius), i, n);
      if (table[line][column] != expected) {
        std::fprintf(stderr, "cell i=%d n=%d of %d x %d, aims (%d, %d) (%d, %d), radius %d: "
                     "expected %d, got %d\n", i, n, in.width, in.height, in.leftAim.x,
                     in.leftAim.y, in.rightAim.x, in.rightAim.y, in.radius, expected,
                     table[line][column]);
        std::abort();
      }
    }
  }
  return 0;
}
