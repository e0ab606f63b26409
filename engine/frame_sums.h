#pragma once

#include "engine/regions.h"
#include "engine/snapshot.h"

namespace stereoprobe::engine {

// B + G + R of every pixel of one frame of the snapshot, in the maps' layout: what the
// texture-less rule and the cause picture's grey read.
FrameSums frameSumsOf(const StereoSnapshot& frames, StereoSnapshot::Frame frame);

}  // namespace stereoprobe::engine
