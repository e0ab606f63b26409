#include "core/cloud_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace stereoprobe {

CloudExtent cloudExtentOf(std::span<const CloudPoint> points) {
  if (points.empty()) return {};
  double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
  double high[3] = {-low[0], -low[1], -low[2]};
  std::vector<float> depths;
  depths.reserve(points.size());
  for (const CloudPoint& p : points) {
    const double at[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], at[axis]);
      high[axis] = std::max(high[axis], at[axis]);
    }
    depths.push_back(p.z);
  }
  // The upper median for an even count: one of the depths, never a mean of two.
  const auto middle = depths.begin() + static_cast<std::ptrdiff_t>(depths.size() / 2);
  std::nth_element(depths.begin(), middle, depths.end());
  CloudExtent extent;
  double squared = 0;
  for (int axis = 0; axis < 3; ++axis) {
    extent.centre[static_cast<size_t>(axis)] = (low[axis] + high[axis]) / 2;
    squared += (high[axis] - low[axis]) * (high[axis] - low[axis]);
  }
  extent.radius = std::sqrt(squared) / 2;
  extent.medianDepth = *middle;
  return extent;
}

std::vector<CloudPoint> spreadOut(std::vector<CloudPoint> points) {
  // xorshift64*: small, fast, and the same everywhere (std::shuffle's order is the library's).
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  };
  for (size_t i = points.size(); i > 1; --i) {
    // The high bits of the product are the good ones; the modulo's bias, below 1e-12 for a
    // frame's worth of points, does not show.
    const size_t j = static_cast<size_t>((next() >> 11) % i);
    std::swap(points[i - 1], points[j]);
  }
  return points;
}

uint32_t movingPointBudget(uint32_t drawn, double drawMilliseconds, double otherMilliseconds, uint32_t total) {
  const uint32_t fewest = std::min(total, kFewestMovingPoints);
  if (!(drawMilliseconds > 0)) return total;
  const double room = kMovingFrameMilliseconds - std::max(otherMilliseconds, 0.0);
  if (room <= 0) return fewest;
  const double scaled = static_cast<double>(drawn) * room / drawMilliseconds;
  const double grown = std::min(scaled, 2.0 * std::max(drawn, fewest));
  return static_cast<uint32_t>(std::clamp(grown, static_cast<double>(fewest), static_cast<double>(total)));
}

}  // namespace stereoprobe
