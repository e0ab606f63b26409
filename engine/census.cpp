/*
 * Turns both frames of a snapshot into census codes by comparing pixels with their neighbours, a
 * vector at a time. CensusCodes::of sums each frame's channels into a padded grey picture and
 * hands it to censusRows, which runs the CensusRows build chosen for the CPU. The kernel collects
 * the bits in 16-bit planes, and code() joins the planes of one pixel again. Each frame has its
 * own part of m_bits, so two threads can fill them without a lock.
 */
#include "engine/census.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include "engine/large_buffer.h"
#include "engine/threads.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/census.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per target

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace stereoprobe::engine::detail {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void CensusRows(const int16_t* grey, int64_t stride, int32_t width, int32_t radius,
                int32_t firstRow, int32_t lastRow, uint16_t* codes, int64_t planeSize) {
  const hn::ScalableTag<int16_t> d16;
  const hn::RebindToUnsigned<decltype(d16)> du16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
  // Rounds up to whole planes: radius 1 gives 8 bits in 1 plane, radius 2 gives 24 in 2, radius 3
  // gives 48 in 3.
  const int32_t planes = ((2 * radius + 1) * (2 * radius + 1) - 1 + 15) / 16;
  HWY_ALIGN uint16_t tail[3 * HWY_LANES(uint16_t)];
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    const int16_t* centreRow = grey + (y + radius) * stride + radius;
    for (int32_t x = 0; x < width; x += n) {
      const auto centre = hn::LoadU(d16, centreRow + x);
      hn::Vec<decltype(du16)> plane[3] = {hn::Zero(du16), hn::Zero(du16), hn::Zero(du16)};
      int32_t bit = 0;
      for (int32_t dy = -radius; dy <= radius; ++dy) {
        const int16_t* row = centreRow + dy * stride + x;
        for (int32_t dx = -radius; dx <= radius; ++dx) {
          // The centre takes no bit number, so the code has no gap: at radius 1 the left neighbour
          // is bit 3 and the right one bit 4.
          if (dx == 0 && dy == 0) continue;
          // The comparison is signed, as grey values can be negative, and strict, so an equally
          // bright neighbour gives 0.
          const auto darker = hn::RebindMask(du16, hn::Lt(hn::LoadU(d16, row + dx), centre));
          plane[bit / 16] = hn::Or(plane[bit / 16], hn::IfThenElseZero(
              darker, hn::Set(du16, static_cast<uint16_t>(1u << (bit % 16)))));
          ++bit;
        }
      }
      // A vector past the row's end is stored through `tail`: the next row may belong to
      // another thread.
      const bool whole = x + n <= width;
      // Only the planes this radius uses are stored; the output has no room for the others.
      for (int32_t k = 0; k < planes; ++k) {
        uint16_t* out = codes + k * planeSize + int64_t{y} * width + x;
        if (whole) {
          hn::StoreU(plane[k], du16, out);
        } else {
          // With 16 lanes and a width of 20, the second vector starts at x = 16 and only 4 of its
          // values are copied.
          hn::StoreU(plane[k], du16, tail + k * n);
          std::copy_n(tail + k * n, width - x, out);
        }
      }
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace stereoprobe::engine::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace stereoprobe::engine {

namespace detail {

HWY_EXPORT(CensusRows);

void censusRows(const int16_t* grey, int64_t stride, int32_t width, int32_t radius,
                int32_t firstRow, int32_t lastRow, uint16_t* codes, int64_t planeSize) {
  HWY_DYNAMIC_DISPATCH(CensusRows)(grey, stride, width, radius, firstRow, lastRow, codes, planeSize);
}

}  // namespace detail

namespace {

// Part of the stride: the last load of a row may start at its last pixel, shifted right by the
// radius, and reads a full vector from there.
constexpr int32_t kMaxVectorLanes = 32;  // int16 lanes of the widest target (AVX-512)

// The grey picture of one frame with `pad` outside values around it (see kGreyOutside). The
// rows carry a vector's worth more padding on the right, so that a vector load at the last
// pixels stays inside.
std::vector<int16_t> paddedGrey(const StereoSnapshot& frames, StereoSnapshot::Frame frame,
                                int32_t pad, int64_t stride) {
  const int32_t width = frames.width();
  // Filling everything first leaves the border at the outside value once the loop below has
  // written the pixels.
  std::vector<int16_t> grey =
      detail::filledVector(size_t(stride) * (frames.height() + 2 * pad), detail::kGreyOutside);
  for (int32_t y = 0; y < frames.height(); ++y) {
    int16_t* out = grey.data() + (y + pad) * stride + pad;
    const int16_t* b = frames.row(frame, 0, y);
    const int16_t* g = frames.row(frame, 1, y);
    const int16_t* r = frames.row(frame, 2, y);
    for (int32_t x = 0; x < width; ++x) out[x] = static_cast<int16_t>(b[x] + g[x] + r[x]);
  }
  return grey;
}

}  // namespace

CensusCodes CensusCodes::of(const StereoSnapshot& frames, int32_t censusRadius, int32_t threads) {
  // The upper limit also protects the kernel, whose plane and tail arrays hold three planes, just
  // enough for radius 3.
  if (censusRadius < 1 || censusRadius > 3) {
    throw std::invalid_argument("census radius " + std::to_string(censusRadius) +
                                " is outside 1..3");
  }
  CensusCodes codes;
  codes.m_width = frames.width();
  codes.m_height = frames.height();
  codes.m_radius = censusRadius;
  // An empty snapshot keeps its sizes and radius but gets no codes, so row() has nothing to point
  // at.
  if (codes.m_width == 0 || codes.m_height == 0) return codes;
  const int64_t planeSize = int64_t{codes.m_width} * codes.m_height;
  codes.m_bits = detail::filledVector(size_t(2 * codes.planes() * planeSize), uint16_t{0});
  const int64_t stride = codes.m_width + 2 * censusRadius + kMaxVectorLanes;
  const auto codesOf = [&](StereoSnapshot::Frame frame) {
    // Each call builds its own grey picture, so the two threads share only the snapshot they read.
    const std::vector<int16_t> grey = paddedGrey(frames, frame, censusRadius, stride);
    // The same offset that row() computes for plane 0 of this frame.
    uint16_t* out = codes.m_bits.data() + static_cast<size_t>(frame) * codes.planes() * planeSize;
    detail::censusRows(grey.data(), stride, codes.m_width, censusRadius, 0, codes.m_height - 1,
                       out, planeSize);
  };
  // The frames' codes lie apart: with a second thread, the right frame's are made there.
  std::exception_ptr failure;
  std::vector<std::thread> worker;
  const bool apart = threads >= 2 && detail::tryStartThread(worker, [&] {
    try {
      codesOf(StereoSnapshot::Frame::Right);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept for the
      // calling thread.
      failure = std::current_exception();
    }
  });
  try {
    codesOf(StereoSnapshot::Frame::Left);
  } catch (...) {
    // The worker uses locals of this function by reference, and destroying a joinable std::thread
    // terminates the program, so it is joined before the exception goes on.
    if (apart) worker.front().join();
    throw;
  }
  if (apart) {
    worker.front().join();
    // Read only after the join, when the worker can no longer write it.
    if (failure) std::rethrow_exception(failure);
  } else {
    codesOf(StereoSnapshot::Frame::Right);
  }
  return codes;
}

uint64_t CensusCodes::code(StereoSnapshot::Frame frame, int32_t x, int32_t y) const {
  uint64_t value = 0;
  for (int32_t k = 0; k < planes(); ++k) {
    // Widened before the shift, which reaches 32 for plane 2. Bit 0 of plane 1 becomes bit 16 of
    // the code.
    value |= uint64_t{row(frame, k, y - 1)[x - 1]} << (16 * k);
  }
  return value;
}

}  // namespace stereoprobe::engine
#endif  // HWY_ONCE
