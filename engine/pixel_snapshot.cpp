// StereoSnapshot::ofPixels: 8-bit frames in any layout into the snapshot's planes.
#include <stdexcept>
#include <string>

#include "engine/snapshot.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/pixel_snapshot.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per target

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace stereoprobe::engine::detail {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Packed B, G, R pixels (an OpenCV picture, a C-ordered (H, W, 3) array) into three planes:
// GCC does not vectorise the stride-3 reads with three outputs on its own.
void PackedColourRow(const uint8_t* pixel, int32_t width, int16_t* blue, int16_t* green, int16_t* red) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;  // as many bytes as d16 has lanes
  const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
  int32_t x = 0;
  for (; x + n <= width; x += n) {
    hn::Vec<decltype(d8)> b, g, r;
    hn::LoadInterleaved3(d8, pixel + 3 * x, b, g, r);
    hn::StoreU(hn::PromoteTo(d16, b), d16, blue + x);
    hn::StoreU(hn::PromoteTo(d16, g), d16, green + x);
    hn::StoreU(hn::PromoteTo(d16, r), d16, red + x);
  }
  for (; x < width; ++x) {
    blue[x] = pixel[3 * x];
    green[x] = pixel[3 * x + 1];
    red[x] = pixel[3 * x + 2];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace stereoprobe::engine::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace stereoprobe::engine {

namespace detail {
HWY_EXPORT(PackedColourRow);
}  // namespace detail

namespace {

using Frame = StereoSnapshot::Frame;

// Every sample through the strides, one at a time: the literal reading of the view that the
// packed layouts below must equal.
void copyRowLiteral(const uint8_t* pixel, const PixelView& view, int16_t* const planes[3]) {
  for (int32_t x = 0; x < view.width; ++x, pixel += view.pixelStride) {
    for (int32_t c = 0; c < 3; ++c) planes[c][x] = pixel[c * view.channelStride];
  }
}

// Packed grey samples: the same value in all three planes (GCC vectorises this one).
void copyRowPackedGrey(const uint8_t* pixel, int32_t width, int16_t* const planes[3]) {
  for (int32_t x = 0; x < width; ++x) {
    const int16_t value = pixel[x];
    planes[0][x] = value;
    planes[1][x] = value;
    planes[2][x] = value;
  }
}

void copyRow(const uint8_t* pixel, const PixelView& view, int16_t* const planes[3]) {
  if (view.pixelStride == 3 && view.channelStride == 1) {
    return HWY_DYNAMIC_DISPATCH(detail::PackedColourRow)(pixel, view.width, planes[0], planes[1], planes[2]);
  }
  if (view.pixelStride == 1 && view.channelStride == 0) return copyRowPackedGrey(pixel, view.width, planes);
  copyRowLiteral(pixel, view, planes);
}

std::string sizeText(const PixelView& view) {
  return std::to_string(view.width) + " x " + std::to_string(view.height);
}

}  // namespace

StereoSnapshot StereoSnapshot::sized(int32_t width, int32_t height) {
  StereoSnapshot snapshot;
  snapshot.m_frames[0].resize(width, height);
  snapshot.m_frames[1].resize(width, height);
  return snapshot;
}

StereoSnapshot StereoSnapshot::ofPixels(const PixelView& left, const PixelView& right) {
  if (left.width < 0 || left.height < 0 || left.width != right.width || left.height != right.height) {
    throw std::invalid_argument("snapshot: the two frames differ in size (" + sizeText(left) + " and " +
                                sizeText(right) + ")");
  }
  if (left.width == 0 || left.height == 0) return StereoSnapshot();
  StereoSnapshot snapshot = sized(left.width, left.height);
  const auto copyFrame = [&snapshot](const PixelView& view, Frame frame) {
    for (int32_t y = 0; y < view.height; ++y) {
      int16_t* const planes[3] = {snapshot.rowToWrite(frame, 0, y), snapshot.rowToWrite(frame, 1, y),
                                  snapshot.rowToWrite(frame, 2, y)};
      copyRow(view.topLeft + (view.height - 1 - y) * view.rowStride, view, planes);
    }
  };
  copyFrame(left, Frame::Left);
  copyFrame(right, Frame::Right);
  return snapshot;
}

}  // namespace stereoprobe::engine
#endif  // HWY_ONCE
