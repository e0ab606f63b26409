#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/orbit_camera.h"

// Points in space as the engine makes them and the 3-D view draws them, and how many of them
// to draw while the view moves.
namespace stereoprobe {

// A point of the left camera's frame (x right, y down, z forward, in the baseline's unit) and
// its colour; 16 bytes, the colour padded to a whole float, as the view uploads it.
struct CloudPoint {
  float x = 0;
  float y = 0;
  float z = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t unused = 0;
  friend bool operator==(const CloudPoint&, const CloudPoint&) = default;
};
static_assert(sizeof(CloudPoint) == 16);

// Where the cloud lies: the centre and half the diagonal of its bounding box, and the median
// depth (z), around which the home view turns. All zero for no points.
struct CloudExtent {
  Vec3 centre{0, 0, 0};
  double radius = 0;
  double medianDepth = 0;
};
CloudExtent cloudExtentOf(std::span<const CloudPoint> points);

// The points in an order in which every leading part is spread over the whole cloud, so a view
// that must draw fewer points draws the first n and still shows all of it. The order is a
// fixed-seed shuffle done by our own generator: the same on every machine and every run.
std::vector<CloudPoint> spreadOut(std::vector<CloudPoint> points);

// How many points the next frame of a moving view draws, after one that drew `drawn` of
// `total` in `drawMilliseconds`, when the rest of a frame (putting the picture on the screen,
// the events) takes `otherMilliseconds`: scaled so that the whole frame fits the time a smooth
// drag allows, growing at most twofold a frame (one quick frame is often luck, not room), and
// never below `kFewestMovingPoints` (or all, when there are fewer). Where the rest alone takes
// the whole time, the fewest are drawn: the points cannot make it faster.
inline constexpr double kMovingFrameMilliseconds = 35;  // above 28 frames a second
inline constexpr uint32_t kFewestMovingPoints = 20000;
uint32_t movingPointBudget(uint32_t drawn, double drawMilliseconds, double otherMilliseconds, uint32_t total);

}  // namespace stereoprobe
