/*
 * Converts disparities into depths, coloured 3-D points and a whole-number depth range. depthOf
 * holds the one formula and decides which pixels have a depth; depthMap and pointCloud check their
 * sizes first and then call it pixel by pixel. A pixel without depth stays +inf in the map but is
 * left out of the cloud. depthRangeOf skips such values, so it can read depthMap's result
 * directly.
 */
#include "engine/depth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace stereoprobe::engine {

namespace {

// Negative sizes are refused first, because the cast to size_t would turn them into huge values.
void requireSize(size_t values, size_t perPixel, int32_t width, int32_t height, const char* what) {
  if (width < 0 || height < 0 || values != perPixel * size_t(width) * size_t(height)) {
    throw std::invalid_argument(std::string(what) + ": width x height values were expected");
  }
}

}  // namespace

std::optional<double> depthOf(double disparity, const Camera& camera) {
  if (!std::isfinite(disparity)) return std::nullopt;
  const double denominator = disparity + camera.doffs;
  // Written as a negation so that a NaN offset is refused too. With baseline 100, focal 1000,
  // doffs 20 and disparity 30, the depth is 100000 / 50 = 2000.
  if (!(denominator > 0)) return std::nullopt;
  return camera.baseline * camera.focal / denominator;
}

std::vector<float> depthMap(std::span<const float> disparity, int32_t width, int32_t height,
                            const Camera& camera) {
  requireSize(disparity.size(), 1, width, height, "depthMap");
  std::vector<float> depth(disparity.size(), std::numeric_limits<float>::infinity());
  for (size_t k = 0; k < disparity.size(); ++k) {
    if (const std::optional<double> z = depthOf(disparity[k], camera)) depth[k] = float(*z);
  }
  return depth;
}

std::vector<CloudPoint> pointCloud(std::span<const float> disparity, int32_t width,
                                   int32_t height, const Camera& camera,
                                   std::span<const uint8_t> rgb) {
  requireSize(disparity.size(), 1, width, height, "pointCloud");
  requireSize(rgb.size(), 3, width, height, "pointCloud (colours)");
  std::vector<CloudPoint> points;
  for (int32_t v = 0; v < height; ++v) {
    const size_t row = size_t(height - 1 - v) * size_t(width);  // the map keeps the bottom row first
    for (int32_t u = 0; u < width; ++u) {
      const size_t k = row + size_t(u);
      const std::optional<double> z = depthOf(disparity[k], camera);
      // Skipped pixels leave no gap, so a point's index does not tell its pixel.
      if (!z) continue;
      // With u = 700, cx = 500, focal 1000 and a depth of 2000, x is 400. v counts from the top,
      // so y grows downwards; the colour is taken at k, the map's own index.
      points.push_back({float((u - camera.cx) * *z / camera.focal),
                        float((v - camera.cy) * *z / camera.focal), float(*z), rgb[3 * k],
                        rgb[3 * k + 1], rgb[3 * k + 2]});
    }
  }
  return points;
}

std::optional<DepthRange> depthRangeOf(std::span<const float> depths) {
  float nearest = std::numeric_limits<float>::infinity();
  float farthest = -std::numeric_limits<float>::infinity();
  for (float z : depths) {
    if (!std::isfinite(z)) continue;
    nearest = std::min(nearest, z);
    farthest = std::max(farthest, z);
  }
  // nearest is still +inf only if no finite depth was met.
  if (!std::isfinite(nearest)) return std::nullopt;
  // In double and saturated: a depth of 3e9 (d + doffs near 0) would wrap a 32-bit integer.
  constexpr double kLowest = std::numeric_limits<int32_t>::min();
  constexpr double kHighest = std::numeric_limits<int32_t>::max();
  // Capped one below the maximum so that low + 1 cannot overflow.
  const auto low = static_cast<int32_t>(std::clamp(std::floor(double{nearest}), kLowest, kHighest - 1));
  const auto high = static_cast<int32_t>(std::clamp(std::ceil(double{farthest}), kLowest, kHighest));
  // Depths from 2.3 to 7.1 give 2..8; if all are exactly 5, both roundings give 5 and the range is
  // widened to 5..6.
  return DepthRange{low, std::max(low + 1, high)};
}

}  // namespace stereoprobe::engine
