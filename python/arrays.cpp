/*
 * Converts between NumPy arrays and the engine's memory layouts, and refuses unsuitable arrays
 * with a ValueError that quotes the shape, dtype or size it found. pixelViewOf checks a frame and
 * returns a view into the array's own memory; storeFrame, columnSamplesOf and rgbOf then read that
 * view through sampleAt, which checks nothing itself. Maps and masks are copied instead. Row 0 is
 * the top row in an array and the bottom row in the engine's layouts, so each copy sends row v to
 * height - 1 - v. The loops over a PixelView touch no Python object, so they can run without the
 * GIL.
 */
#include "python/arrays.h"

#include <algorithm>

namespace stereoprobe::python {

namespace {

// Written as Python prints a tuple: (480, 640) for two dimensions, (5,) for one, () for none.
std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t k = 0; k < array.ndim(); ++k) {
    text += (k == 0 ? "" : ", ") + std::to_string(array.shape(k));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string dtypeText(const py::array& array) { return py::str(array.dtype()).cast<std::string>(); }

// The sample (u, v, c) of a view: column u from the left, row v from the top.
uint8_t sampleAt(const engine::PixelView& view, int32_t u, int32_t v, int32_t c) {
  // Strides are in bytes and may be negative, as in a flipped slice. A grey view has channelStride
  // 0, so its one byte answers for B, G and R alike.
  return view.topLeft[v * view.rowStride + u * view.pixelStride + c * view.channelStride];
}

// A 2-D array of one element type, with the reason naming what it should be.
void requireTwoDimensions(const py::array& array, const char* name, char kind, int itemSize, const char* what) {
  // Kind and item size are both needed: 'f' with 4 admits float32 but refuses float64 (same kind)
  // and int32 (same size).
  if (array.dtype().kind() != kind || array.itemsize() != itemSize) {
    throw py::value_error(std::string(name) + " must be " + what + ", not " + dtypeText(array));
  }
  if (array.ndim() != 2) throw py::value_error(std::string(name) + " must be " + what + " of shape (H, W), not " + shapeText(array));
}

}  // namespace

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// The view borrows the array's buffer, so the array must outlive it. The dimension check comes
// before shape(1) is read, which a 1-D array does not have.
engine::PixelView pixelViewOf(const py::array& frame, const char* name) {
  const std::string expected = std::string(name) + " must be (H, W, 3) B, G, R or (H, W) grey uint8";
  if (frame.dtype().kind() != 'u' || frame.itemsize() != 1) throw py::value_error(expected + ", not " + dtypeText(frame));
  const bool grey = frame.ndim() == 2;
  if (!grey && !(frame.ndim() == 3 && frame.shape(2) == 3)) {
    const bool alpha = frame.ndim() == 3 && frame.shape(2) == 4;
    throw py::value_error(expected + ", not " + shapeText(frame) +
                          (alpha ? std::string("; drop the alpha with ") + name + "[..., :3]" : ""));
  }
  // Checked against the limits before narrowing: every size of a larger array stays refused.
  const py::ssize_t width = frame.shape(1);
  const py::ssize_t height = frame.shape(0);
  if (width > kMaxFrameWidth) {
    throw py::value_error(std::string(name) + ": too large: width " + std::to_string(width) + " above " +
                          std::to_string(kMaxFrameWidth));
  }
  if (height > kMaxFrameHeight) {
    throw py::value_error(std::string(name) + ": too large: height " + std::to_string(height) + " above " +
                          std::to_string(kMaxFrameHeight));
  }
  // Both sizes are within the limits by now, so narrowing them to int32_t loses nothing.
  if (width == 0 || height == 0) {
    throw py::value_error(std::string(name) + " is empty: " + sizeText(int32_t(width), int32_t(height)));
  }
  // Channel stride 0 makes a grey frame read as B = G = R without a copy.
  return {static_cast<const uint8_t*>(frame.data()), int32_t(width), int32_t(height), frame.strides(0),
          frame.strides(1), grey ? 0 : frame.strides(2)};
}

void requireOneSize(const engine::PixelView& left, const engine::PixelView& right) {
  if (left.width == right.width && left.height == right.height) return;
  throw py::value_error("left is " + sizeText(left.width, left.height) + " but right is " +
                        sizeText(right.width, right.height) + ": the frames must be of one size");
}

void requireSize(const char* name, int32_t width, int32_t height, const char* other, int32_t otherWidth,
                 int32_t otherHeight) {
  if (width == otherWidth && height == otherHeight) return;
  throw py::value_error(std::string(name) + " is " + sizeText(width, height) + " but " + other + " is " +
                        sizeText(otherWidth, otherHeight));
}

EngineMap engineMapOf(const py::array& map, const char* name) {
  requireTwoDimensions(map, name, 'f', 4, "float32");
  EngineMap out{{}, int32_t(map.shape(1)), int32_t(map.shape(0))};
  out.values.resize(size_t(out.width) * size_t(out.height));
  // A char pointer, because NumPy strides count bytes, not floats.
  const auto* origin = static_cast<const char*>(map.data());
  for (int32_t v = 0; v < out.height; ++v) {
    // With height 3, array row 0 fills engine row 2, and row 2 fills row 0.
    float* row = out.values.data() + size_t(out.height - 1 - v) * out.width;
    for (int32_t u = 0; u < out.width; ++u) {
      // Copied bytewise because arbitrary strides may leave a float unaligned, where reading
      // through a float pointer would be undefined.
      std::memcpy(row + u, origin + v * map.strides(0) + u * map.strides(1), sizeof(float));
    }
  }
  return out;
}

engine::OcclusionMask occlusionMaskOf(const py::array& mask, const char* name) {
  requireTwoDimensions(mask, name, 'u', 1, "uint8");
  engine::OcclusionMask out{int32_t(mask.shape(1)), int32_t(mask.shape(0)), {}};
  out.value.resize(size_t(out.width) * size_t(out.height));
  const auto* origin = static_cast<const uint8_t*>(mask.data());
  for (int32_t v = 0; v < out.height; ++v) {
    for (int32_t u = 0; u < out.width; ++u) {
      out.value[size_t(out.height - 1 - v) * out.width + u] = origin[v * mask.strides(0) + u * mask.strides(1)];
    }
  }
  return out;
}

py::array_t<uint8_t> frameArrayOf(const engine::SampleView& frame) {
  py::array_t<uint8_t> array({py::ssize_t(frame.height), py::ssize_t(frame.width), py::ssize_t(3)});
  uint8_t* out = array.mutable_data();
  for (int32_t v = 0; v < frame.height; ++v) {
    const int32_t y = frame.height - 1 - v;
    for (int32_t x = 0; x < frame.width; ++x) {
      // Samples lie column by column: columnStride steps one pixel right, 3 steps one pixel up.
      const int32_t* sample = frame.samples.data() + x * frame.columnStride + 3 * y;
      for (int32_t c = 0; c < 3; ++c) out[(size_t(v) * frame.width + x) * 3 + c] = uint8_t(std::clamp(sample[c], 0, 255));
    }
  }
  return array;
}

// Fills the samples only; the pair's FrameWidth and FrameHeight are left for the caller to set,
// and samples beyond the frame keep their old values.
void storeFrame(const engine::PixelView& frame, TStereoPair& pair, Side side) {
  FrameSamples& samples = samplesOf(pair, side);
  for (int32_t x = 0; x < frame.width; ++x) {
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t c = 0; c < 3; ++c) samples[x][y][c] = sampleAt(frame, x, frame.height - 1 - y, c);
    }
  }
}

std::vector<int32_t> columnSamplesOf(const engine::PixelView& frame) {
  std::vector<int32_t> samples(size_t(frame.width) * frame.height * 3);
  for (int32_t x = 0; x < frame.width; ++x) {
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t c = 0; c < 3; ++c) {
        // With height 480, x = 2, y = 5, c = 1 the index is (2 * 480 + 5) * 3 + 1 = 2896.
        samples[(size_t(x) * frame.height + y) * 3 + c] = sampleAt(frame, x, frame.height - 1 - y, c);
      }
    }
  }
  return samples;
}

// The column stride of 3 * height must match the index in columnSamplesOf: 2 * 1440 + 3 * 5 + 1 is
// again 2896. Keep the vector alive and unresized while the view is in use.
engine::SampleView sampleViewOf(const std::vector<int32_t>& samples, const engine::PixelView& frame) {
  return {samples, frame.width, frame.height, int64_t{3} * frame.height};
}

std::vector<uint8_t> rgbOf(const engine::PixelView& frame) {
  std::vector<uint8_t> rgb(size_t(frame.width) * frame.height * 3);
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      uint8_t* pixel = rgb.data() + (size_t(y) * frame.width + x) * 3;
      // 2 - c turns the stored B, G, R into R, G, B.
      for (int32_t c = 0; c < 3; ++c) pixel[c] = sampleAt(frame, x, frame.height - 1 - y, 2 - c);
    }
  }
  return rgb;
}

}  // namespace stereoprobe::python
