#pragma once

#include <cstdint>

namespace stereoprobe::engine {

// One 8-bit frame as pictures and NumPy arrays hold it: rows from the TOP, each pixel's samples
// blue, green, red (OpenCV's order). Strides are in bytes and may be anything, zero and negative
// included: a grey frame has channelStride 0 (blue = green = red), a window into a larger
// picture keeps that picture's rowStride, a frame flipped upside down has a negative one. The
// samples it reaches need not be one run, so the view is an origin and strides, not a span.
struct PixelView {
  const uint8_t* topLeft = nullptr;  // the blue sample of the top-left pixel
  int32_t width = 0;                 // pixels
  int32_t height = 0;                // pixels
  int64_t rowStride = 0;             // bytes from a pixel to the one below it
  int64_t pixelStride = 0;           // bytes from a pixel to the one on its right
  int64_t channelStride = 0;         // bytes from blue to green and from green to red
};

}  // namespace stereoprobe::engine
