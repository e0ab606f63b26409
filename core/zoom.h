#pragma once

#include "core/stereo_pair.h"

namespace stereoprobe {

// One zoom step of a display scale. The product is formed with a 64-bit significand and rounded
// once, to single precision, so a step in and a step out are not exact inverses.
// In: refused at 12 or more; otherwise s x 1.3 (the double 1.3).
// Out: refused at or below the double 0.24; otherwise s x (1 / 1.3), the quotient taken with a
// 64-bit significand. The limits are tested before a step, so the last step may pass them.
float zoomedInScale(float scale);
float zoomedOutScale(float scale);

// The same steps applied to a side's scale in the pair; nothing else changes.
void ZoomIn(TStereoPair& pair, Side side);
void ZoomOut(TStereoPair& pair, Side side);

}  // namespace stereoprobe
