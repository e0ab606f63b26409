/*
 * Steps a side's display scale up or down by a fixed factor, leaving it unchanged once a limit is
 * reached.
 */
#include "core/zoom.h"

#include "core/view_geometry.h"

namespace stereoprobe {

namespace {

constexpr float kZoomInLimit = 12.0f;
constexpr double kZoomFactor = 1.3;
constexpr double kZoomOutLimit = 0.24;
const Extended kZoomOutFactor = 1.0L / static_cast<Extended>(kZoomFactor);

}  // namespace

float zoomedInScale(float scale) {
  // From 1.0, the tenth step starts at about 10.60 and ends at about 13.79; an eleventh is
  // refused.
  if (scale >= kZoomInLimit) return scale;
  return static_cast<float>(static_cast<Extended>(scale) * static_cast<Extended>(kZoomFactor));
}

float zoomedOutScale(float scale) {
  // A scale of 0.25 still passes and becomes about 0.192.
  if (static_cast<double>(scale) <= kZoomOutLimit) return scale;
  return static_cast<float>(kZoomOutFactor * static_cast<Extended>(scale));
}

void ZoomIn(TStereoPair& pair, Side side) {
  float& scale = scaleOf(pair, side);
  scale = zoomedInScale(scale);
}

void ZoomOut(TStereoPair& pair, Side side) {
  float& scale = scaleOf(pair, side);
  scale = zoomedOutScale(scale);
}

}  // namespace stereoprobe
