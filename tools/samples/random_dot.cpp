#include "tools/samples/random_dot.h"

namespace stereoprobe::samples {

namespace {

enum Layer : uint32_t { kBackground = 1, kSquare = 2, kUncovered = 3 };

uint64_t mix(uint64_t value) {  // splitmix64 finaliser
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

struct Square {
  int64_t left;
  int64_t bottom;
  int64_t size;
  bool contains(int64_t x, int64_t y) const {
    return x >= left && x < left + size && y >= bottom && y < bottom + size;
  }
};

}  // namespace

Rgb randomDot(uint32_t seed, uint32_t layer, int64_t x, int64_t y) {
  const uint64_t key = mix(mix(mix(uint64_t{seed} << 8 | layer) ^ static_cast<uint64_t>(x)) ^
                           static_cast<uint64_t>(y));
  return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key >> 16)};
}

StereoImages randomDotPair(const RandomDotSpec& spec) {
  StereoImages pair{Image(spec.width, spec.height), Image(spec.width, spec.height)};
  const Square inLeft{(spec.width - spec.squareSize) / 2, (spec.height - spec.squareSize) / 2,
                      spec.squareSize};
  const Square inRight{inLeft.left + spec.squareShiftX, inLeft.bottom, spec.squareSize};

  for (int32_t y = 0; y < spec.height; ++y) {
    for (int32_t x = 0; x < spec.width; ++x) {
      pair.left.at(x, y) = inLeft.contains(x, y)
                               ? randomDot(spec.seed, kSquare, x - inLeft.left, y - inLeft.bottom)
                               : randomDot(spec.seed, kBackground, x, y);
    }
  }
  for (int32_t y = 0; y < spec.height; ++y) {
    for (int32_t x = 0; x < spec.width; ++x) {
      if (inRight.contains(x, y)) {
        pair.right.at(x, y) = randomDot(spec.seed, kSquare, x - inRight.left, y - inRight.bottom);
        continue;
      }
      const int64_t sourceX = int64_t{x} - spec.backgroundShiftX;
      const int64_t sourceY = int64_t{y} - spec.backgroundShiftY;
      const bool visibleInLeft = sourceX >= 0 && sourceX < spec.width && sourceY >= 0 &&
                                 sourceY < spec.height && !inLeft.contains(sourceX, sourceY);
      pair.right.at(x, y) = visibleInLeft
                                ? pair.left.at(static_cast<int32_t>(sourceX),
                                               static_cast<int32_t>(sourceY))
                                : randomDot(spec.seed, kUncovered, x, y);
    }
  }
  return pair;
}

}  // namespace stereoprobe::samples
