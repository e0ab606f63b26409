#pragma once

#include <cstdint>
#include <vector>

#include "engine/snapshot.h"

namespace stereoprobe::engine {

// Census codes of both frames of a snapshot.
//
// The grey value of a pixel is I = B + G + R of its stored samples (0..765; a -1 sample of a
// cut-off file counts as -1). The code of pixel p with census radius c has one bit per
// neighbour q != p with |qx - px| <= c and |qy - py| <= c, in the order dy = -c..c, then
// dx = -c..c (row offsets outer, bit 0 first): the bit is 1 when q lies inside the frame and
// I(q) < I(p), else 0. N = (2c+1)^2 - 1 bits: 8, 24 or 48.
//
// Layout: bit b of a code lies in plane b / 16 at bit b % 16; each plane is row-major with the
// bottom row first (pixel (X, Y) at (Y - 1) * width + X - 1), so that the costs read one plane
// row as 16-bit lanes.
class CensusCodes {
 public:
  // The codes of every pixel the snapshot holds. Rows beyond the snapshot's count as outside
  // the frame: for a snapshot of a band of rows, the codes of its outer c rows are the frame's
  // only where the band ends at the frame's edge (the callers copy c rows more than they read).
  // censusRadius must lie in 1..3 (std::invalid_argument otherwise). With threads >= 2 the two
  // frames' codes are made side by side.
  static CensusCodes of(const StereoSnapshot& frames, int32_t censusRadius, int32_t threads = 1);

  CensusCodes() = default;  // 0 x 0

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t radius() const { return m_radius; }
  int32_t bits() const { return (2 * m_radius + 1) * (2 * m_radius + 1) - 1; }  // N
  int32_t planes() const { return (bits() + 15) / 16; }

  // Row y (0 = bottom) of one plane: width values.
  const uint16_t* row(StereoSnapshot::Frame frame, int32_t plane, int32_t y) const {
    return m_bits.data() +
           ((static_cast<size_t>(frame) * planes() + plane) * m_height + y) * size_t(m_width);
  }

  // The whole code of pixel (X, Y), bit b at bit b: for readouts and tests.
  uint64_t code(StereoSnapshot::Frame frame, int32_t x, int32_t y) const;

 private:
  int32_t m_width = 0;   // pixels
  int32_t m_height = 0;  // pixels
  int32_t m_radius = 1;  // c
  std::vector<uint16_t> m_bits;  // 2 frames x planes x height x width
};

namespace detail {

// One frame's grey rows, each padded by `pad` values on both sides, and `pad` rows of padding
// below and above; the padding holds kGreyOutside, which no pixel is darker than, so an
// outside neighbour's bit is 0. Row y (0 = bottom) starts at grey + (y + pad) * stride + pad.
inline constexpr int16_t kGreyOutside = 32767;

// The codes of rows firstRow..lastRow (0-based) of one frame from its padded grey picture
// (pad = radius) into its planes: row y of plane k at codes + k * planeSize + y * width.
// Plain arguments: the SIMD kernel is compiled per target, like the cost kernels.
void censusRows(const int16_t* grey, int64_t stride, int32_t width, int32_t radius,
                int32_t firstRow, int32_t lastRow, uint16_t* codes, int64_t planeSize);

}  // namespace detail

}  // namespace stereoprobe::engine
