/*
 * Makes random-dot pictures in which each colour is a pure function of seed, layer and
 * coordinates, so no generator state is carried from pixel to pixel. randomDotPair fills the left
 * frame first, then builds the right one by copying from it, by asking for the same square dots
 * again, or by drawing fresh ones.
 */
#include "tools/samples/random_dot.h"

namespace stereoprobe::samples {

namespace {

// Layers keep dots apart that share coordinates: the square's dot (0, 0) is unrelated to the
// background's.
enum Layer : uint32_t { kBackground = 1, kSquare = 2, kUncovered = 3 };

uint64_t mix(uint64_t value) {  // splitmix64 finaliser
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

// The right and top edges are exclusive: left 240 and size 160 cover 240 to 399, and size 0
// contains nothing.
struct Square {
  int64_t left;
  int64_t bottom;
  int64_t size;
  bool contains(int64_t x, int64_t y) const {
    return x >= left && x < left + size && y >= bottom && y < bottom + size;
  }
};

}  // namespace

// Hashes in stages, so that swapping x and y gives another key. The layer must stay below 256 to
// keep clear of the seed bits.
Rgb randomDot(uint32_t seed, uint32_t layer, int64_t x, int64_t y) {
  const uint64_t key = mix(mix(mix(uint64_t{seed} << 8 | layer) ^ static_cast<uint64_t>(x)) ^
                           static_cast<uint64_t>(y));
  return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key >> 16)};
}

Image randomDotImage(int32_t width, int32_t height, uint32_t seed) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.at(x, y) = randomDot(seed, kBackground, x, y);
  }
  return image;
}

StereoImages randomDotPair(const RandomDotLayout& layout) {
  StereoImages pair{Image(layout.width, layout.height), Image(layout.width, layout.height)};
  const Square inLeft{(layout.width - layout.squareSize) / 2, (layout.height - layout.squareSize) / 2,
                      layout.squareSize};
  // Dots are looked up relative to each frame's own square, which is what moves them. With the
  // defaults the square starts at 240 on the left and 237 on the right, so left x 250 and right x
  // 247 both ask for dot 10.
  const Square inRight{inLeft.left + layout.squareShiftX, inLeft.bottom, layout.squareSize};

  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t x = 0; x < layout.width; ++x) {
      pair.left.at(x, y) = inLeft.contains(x, y)
                               ? randomDot(layout.seed, kSquare, x - inLeft.left, y - inLeft.bottom)
                               : randomDot(layout.seed, kBackground, x, y);
    }
  }
  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t x = 0; x < layout.width; ++x) {
      if (inRight.contains(x, y)) {
        pair.right.at(x, y) = randomDot(layout.seed, kSquare, x - inRight.left, y - inRight.bottom);
        continue;
      }
      // Works backwards from the right pixel to its source. With the default shift of -1, right x
      // 100 copies left x 101, while x 639 would need 640 and gets a fresh dot. Beside the square,
      // right x 397 and 398 map under the left square and are fresh too.
      const int64_t sourceX = int64_t{x} - layout.backgroundShiftX;
      const int64_t sourceY = int64_t{y} - layout.backgroundShiftY;
      const bool visibleInLeft = sourceX >= 0 && sourceX < layout.width && sourceY >= 0 &&
                                 sourceY < layout.height && !inLeft.contains(sourceX, sourceY);
      pair.right.at(x, y) = visibleInLeft
                                ? pair.left.at(static_cast<int32_t>(sourceX),
                                               static_cast<int32_t>(sourceY))
                                : randomDot(layout.seed, kUncovered, x, y);
    }
  }
  return pair;
}

}  // namespace stereoprobe::samples
