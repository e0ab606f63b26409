#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_planes.h"
#include "engine/sample_view.h"

namespace stereoprobe::engine {

// Red, green, blue of every pixel of a frame, in the maps' layout (row-major, bottom row
// first), 3 bytes a pixel: the colours of a point cloud. A stored -1 (past the end of a cut-off
// file) gives 0. Throws std::invalid_argument for a view that reaches past its samples.
std::vector<uint8_t> rgbOf(const SampleView& frame);
// The same from a frame's planes.
std::vector<uint8_t> rgbOf(const FramePlanes& frame);

}  // namespace stereoprobe::engine
