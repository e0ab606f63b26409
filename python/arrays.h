#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/pixel_view.h"
#include "engine/sample_view.h"
#include "engine/scores.h"

// NumPy arrays to the engine's views and layouts and back. Arrays run rows from the top, as
// pictures do; the engine's maps run bottom row first, as PFM files do. Refusals are
// ValueErrors that name the argument.
namespace stereoprobe::python {

namespace py = pybind11;

// A frame argument read where it lies, without a copy: (H, W, 3) uint8 B, G, R (as cv2.imread
// gives it) or (H, W) uint8 grey, with any strides. Refused when it is anything else, empty,
// or larger than the frames the tool takes (2048 x 1536).
engine::PixelView pixelViewOf(const py::array& frame, const char* name);

// Refused unless both frames are of one size, as the command line refuses two files.
void requireOneSize(const engine::PixelView& left, const engine::PixelView& right);

// "640 x 480".
std::string sizeText(int32_t width, int32_t height);

// An (H, W) float32 map argument, any strides, copied into the engine's layout.
struct EngineMap {
  std::vector<float> values;  // bottom row first
  int32_t width = 0;          // pixels
  int32_t height = 0;         // pixels
};
EngineMap engineMapOf(const py::array& map, const char* name);

// An (H, W) uint8 occlusion mask argument in the engine's layout.
engine::OcclusionMask occlusionMaskOf(const py::array& mask, const char* name);

// Refused unless the array has the given size: "truth is 640 x 480 but disparity is 320 x 240".
void requireSize(const char* name, int32_t width, int32_t height, const char* other,
                 int32_t otherWidth, int32_t otherHeight);

// An engine array (bottom row first, width x height values) as a new (H, W) array with the top
// row first.
template <class T>
py::array_t<T> topFirstArray(std::span<const T> values, int32_t width, int32_t height) {
  py::array_t<T> array({py::ssize_t(height), py::ssize_t(width)});
  T* out = array.mutable_data();
  for (int32_t v = 0; v < height; ++v) {
    std::memcpy(out + size_t(v) * width, values.data() + size_t(height - 1 - v) * width,
                sizeof(T) * size_t(width));
  }
  return array;
}

// A frame of the pair as an (H, W, 3) uint8 B, G, R array. A sample the pair holds as -1 (past
// the end of a cut-off BMP) becomes 0: uint8 has no room for it.
py::array_t<uint8_t> frameArrayOf(const engine::SampleView& frame);

// The frame written into one side of the pair, at x < width and y < height.
void storeFrame(const engine::PixelView& frame, TStereoPair& pair, Side side);

// The frame's samples in the layout of the pair's views: [x][y][channel], y from the bottom;
// sampleViewOf(samples, frame) views them.
std::vector<int32_t> columnSamplesOf(const engine::PixelView& frame);
engine::SampleView sampleViewOf(const std::vector<int32_t>& samples, const engine::PixelView& frame);

// Red, green, blue of every pixel, bottom row first: the colours of a point cloud.
std::vector<uint8_t> rgbOf(const engine::PixelView& frame);

}  // namespace stereoprobe::python
