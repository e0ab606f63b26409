#pragma once

#include "core/frame_buffer.h"
#include "core/stereo_pair.h"
#include "engine/sample_view.h"

namespace stereoprobe::engine {

// A view of one side of the pair, sized by the pair's shared FrameWidth x FrameHeight (brought
// into 0..2048 x 0..1536, so a damaged record cannot make the view reach past the arrays).
// It borrows the pair's arrays: a load into the pair shows through it.
SampleView sampleViewOf(const TStereoPair& pair, Side side);

// A view of a frame-sized buffer: its size, column stride 3 x height.
SampleView sampleViewOf(const FrameBuffer& frame);

}  // namespace stereoprobe::engine
