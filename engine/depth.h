#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/cloud_points.h"

// From disparity to depth and to points in space, for a rectified pair whose camera is known.
// Maps are the engine's: row-major, bottom row first, pixel (X, Y) at (Y - 1) * width + (X - 1),
// a value that is not finite is no estimate.
namespace stereoprobe::engine {

// The left camera of a rectified pair, in the field's own terms (a Middlebury calib.txt or a
// KITTI P_rect_02 / P_rect_03 pair).
struct Camera {
  double focal = 0;     // f, pixels (both axes: the pair is rectified)
  double cx = 0;        // principal point, pixels: column counted from 0 at the left
  double cy = 0;        // principal point, pixels: row counted from 0 at the TOP
  double baseline = 0;  // B; depths and points come out in its unit (mm for Middlebury, m for KITTI)
  double doffs = 0;     // pixels: the right principal point's column minus the left one's
};

// Depth Z = B f / (d + doffs), in the baseline's unit, in double. None where d is not finite or
// d + doffs <= 0 (the point would lie at or behind infinity).
std::optional<double> depthOf(double disparity, const Camera& camera);

// depthOf at every pixel, stored as float, +inf where there is none (a PFM's "no value").
// Throws std::invalid_argument when the map does not hold width x height values.
std::vector<float> depthMap(std::span<const float> disparity, int32_t width, int32_t height,
                            const Camera& camera);

// The whole units that hold every finite depth of a depth map: the nearest rounded down, the
// farthest rounded up, and at least one unit apart (the colours of a depth view span them).
// None when no depth is finite.
struct DepthRange {
  int32_t nearest = 0;   // whole units of the baseline
  int32_t farthest = 0;  // > nearest
  friend bool operator==(const DepthRange&, const DepthRange&) = default;
};
std::optional<DepthRange> depthRangeOf(std::span<const float> depths);

// A point of the left camera's frame and its colour: the core's, so that the 3-D view uploads
// the engine's points as they come.
using stereoprobe::CloudPoint;

// One point per pixel with a depth, rows from the top row down and left to right within a row.
// With u = X - 1 and v = height - Y (the pixel's column and row counted from the top-left
// corner), Z from depthOf: x = (u - cx) Z / f, y = (v - cy) Z / f, z = Z, each computed in
// double and rounded once to float. `rgb` holds red, green, blue per pixel in the map's layout
// (3 x width x height bytes). Throws std::invalid_argument when a size does not match.
std::vector<CloudPoint> pointCloud(std::span<const float> disparity, int32_t width,
                                   int32_t height, const Camera& camera,
                                   std::span<const uint8_t> rgb);

}  // namespace stereoprobe::engine
