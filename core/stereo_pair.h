#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace stereoprobe {

inline constexpr int32_t kMaxFrameWidth = 2048;   // pixels; extent of the sample arrays in x
inline constexpr int32_t kMaxFrameHeight = 1536;  // pixels; extent of the sample arrays in y
inline constexpr int kChannels = 3;               // blue, green, red: the order of a BMP pixel

// Samples indexed [x][y][channel]: x = X - 1 counts columns from the left, y = Y - 1 rows from
// the BOTTOM. The channel varies fastest, then y, so one column of a frame is contiguous.
using FrameSamples =
    std::array<std::array<std::array<int32_t, kChannels>, kMaxFrameHeight>, kMaxFrameWidth>;

// Everything known about the pair beyond what the window's controls show. It is allocated
// once, zero-filled, and never moved: loads write into the arrays in place.
struct TStereoPair {
  FrameSamples LeftPixels;   // left frame; 0..255 from the file, -1 past the end of a cut-off file
  FrameSamples RightPixels;  // right frame, same layout
  float LeftScale;           // screen pixels per frame pixel of the left view; always > 0
  float RightScale;          // the same for the right view
  int32_t FrameWidth;        // pixels, shared by both sides; 1..MaxFrameWidth
  int32_t FrameHeight;       // pixels, shared by both sides; 1..MaxFrameHeight
  int32_t MaxFrameWidth;     // 2048, equal to the arrays' x extent
  int32_t MaxFrameHeight;    // 1536, equal to the arrays' y extent
};

// Side 1 is the left frame, side 2 the right one.
enum class Side : int { Left = 1, Right = 2 };

FrameSamples& samplesOf(TStereoPair& pair, Side side);
const FrameSamples& samplesOf(const TStereoPair& pair, Side side);
float& scaleOf(TStereoPair& pair, Side side);
float scaleOf(const TStereoPair& pair, Side side);

struct PairDeleter {
  void operator()(TStereoPair* pair) const;
};
using PairPtr = std::unique_ptr<TStereoPair, PairDeleter>;

// Every byte zero (every sample 0, both scales 0, all sizes 0). The zero pages come from the
// system lazily, so the 72 MiB are resident only where a frame has been loaded.
// Throws std::bad_alloc when the memory cannot be had.
PairPtr allocateZeroedPair();

// The start-up values, in this order: the limits 2048 x 1536, the frame size 320 x 240 (a black
// frame until a load), both scales 1.0. Samples are not touched.
void initialisePair(TStereoPair& pair);

}  // namespace stereoprobe
