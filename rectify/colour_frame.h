#pragma once

#include <cstdint>
#include <vector>

#include "engine/sample_view.h"

namespace stereoprobe::rectify {

// An 8-bit colour frame as pictures store it: rows from the top, 3 bytes a pixel in the order
// red, green, blue, no padding (a QImage::Format_RGB888 of width * 3 bytes a line). A frame owns
// its pixels: a rectification on a worker reads a copy that a later load cannot change.
struct ColourFrame {
  int32_t width = 0;         // pixels
  int32_t height = 0;        // pixels
  std::vector<uint8_t> rgb;  // 3 * width * height bytes
  friend bool operator==(const ColourFrame&, const ColourFrame&) = default;
};

// A copy of one side of the pair. The pair keeps the bottom row first and blue, green, red; a
// -1 past the end of a cut-off file gives 0. Throws std::invalid_argument for a view that
// reaches past its samples.
ColourFrame colourFrameOf(const engine::SampleView& view);

}  // namespace stereoprobe::rectify
