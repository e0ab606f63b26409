/*
 * Allocates, initialises and frees the record of a frame pair, and selects the samples or scale of
 * one side.
 */
#include "core/stereo_pair.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace stereoprobe {

// calloc may only create the record because it is an implicit-lifetime aggregate of scalars.
static_assert(std::is_trivially_default_constructible_v<TStereoPair>);
// The deleter frees the memory without running a destructor, so there must be none that does work.
static_assert(std::is_trivially_destructible_v<TStereoPair>);

FrameSamples& samplesOf(TStereoPair& pair, Side side) {
  return side == Side::Left ? pair.LeftPixels : pair.RightPixels;
}

const FrameSamples& samplesOf(const TStereoPair& pair, Side side) {
  return side == Side::Left ? pair.LeftPixels : pair.RightPixels;
}

float& scaleOf(TStereoPair& pair, Side side) {
  return side == Side::Left ? pair.LeftScale : pair.RightScale;
}

float scaleOf(const TStereoPair& pair, Side side) {
  return side == Side::Left ? pair.LeftScale : pair.RightScale;
}

void PairDeleter::operator()(TStereoPair* pair) const {
  // Has to be free, because the memory comes from calloc.
  std::free(pair);
}

PairPtr allocateZeroedPair() {
  void* memory = std::calloc(1, sizeof(TStereoPair));
  if (memory == nullptr) throw std::bad_alloc();
  // No constructor runs here: the zero bytes already are the values, and writing them again would
  // touch every page.
  return PairPtr(static_cast<TStereoPair*>(memory));
}

void initialisePair(TStereoPair& pair) {
  pair.MaxFrameWidth = kMaxFrameWidth;
  pair.MaxFrameHeight = kMaxFrameHeight;
  pair.FrameWidth = 320;
  pair.FrameHeight = 240;
  pair.LeftScale = 1.0f;
  pair.RightScale = 1.0f;
}

}  // namespace stereoprobe
