#include "engine/scores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/page_memory.h"

namespace stereoprobe::engine {

namespace {

constexpr std::array<double, 4> kBadThresholds = {0.5, 1.0, 2.0, 4.0};  // pixels
constexpr double kD1AbsoluteThreshold = 3.0;   // pixels
constexpr double kD1RelativeThreshold = 0.05;  // of the true disparity

void requireSize(size_t values, int32_t width, int32_t height, const char* what) {
  if (width < 0 || height < 0 || values != size_t(width) * size_t(height)) {
    throw std::invalid_argument(std::string(what) + ": the map does not hold width x height values");
  }
}

double percentOf(int64_t part, int64_t whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN() : 100.0 * double(part) / double(whole);
}

struct Tally {
  int64_t known = 0;      // pixels with a finite ground truth
  int64_t estimated = 0;  // of those, the ones with an estimate
  std::array<int64_t, 4> bad{};  // estimated pixels above each threshold
  int64_t d1 = 0;         // estimated pixels that are KITTI outliers
  double errorSum = 0;    // pixels
  double squareSum = 0;   // square pixels
};

Tally tally(std::span<const float> map, std::span<const float> truth) {
  Tally t;
  for (size_t k = 0; k < truth.size(); ++k) {
    if (!std::isfinite(truth[k])) continue;
    ++t.known;
    if (!std::isfinite(map[k])) continue;
    ++t.estimated;
    const double error = std::abs(double(map[k]) - double(truth[k]));
    for (size_t n = 0; n < kBadThresholds.size(); ++n) t.bad[n] += error > kBadThresholds[n];
    t.d1 += error > kD1AbsoluteThreshold && error > kD1RelativeThreshold * std::abs(double(truth[k]));
    t.errorSum += error;
    t.squareSum += error * error;
  }
  return t;
}

}  // namespace

Scores scoreMap(std::span<const float> map, const GroundTruth& truth, HolesMode holes) {
  requireSize(truth.disparity.size(), truth.width, truth.height, "scoreMap (ground truth)");
  if (map.size() != truth.disparity.size()) {
    throw std::invalid_argument("scoreMap: the map and the ground truth differ in size");
  }
  std::vector<float> filled;
  if (holes == HolesMode::Fill) {
    filled = fillHoles(map, truth.width, truth.height);
    map = filled;
  }
  const Tally t = tally(map, truth.disparity);

  // Bad and Fill score every known pixel, a hole being bad at every threshold; Exclude scores
  // only the pixels with an estimate, so its holes are simply not counted.
  const bool holesAreBad = holes != HolesMode::Exclude;
  const int64_t scored = holesAreBad ? t.known : t.estimated;
  const int64_t holeCount = holesAreBad ? t.known - t.estimated : 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return Scores{
      .bad05 = percentOf(t.bad[0] + holeCount, scored),
      .bad1 = percentOf(t.bad[1] + holeCount, scored),
      .bad2 = percentOf(t.bad[2] + holeCount, scored),
      .bad4 = percentOf(t.bad[3] + holeCount, scored),
      .avgerr = t.estimated == 0 ? nan : t.errorSum / double(t.estimated),
      .rms = t.estimated == 0 ? nan : std::sqrt(t.squareSum / double(t.estimated)),
      .density = percentOf(t.estimated, t.known),
      .d1 = percentOf(t.d1 + holeCount, scored),
      .knownPixels = t.known,
  };
}

GroundTruth nonOccludedTruth(const GroundTruth& truth, const OcclusionMask& mask) {
  requireSize(truth.disparity.size(), truth.width, truth.height, "nonOccludedTruth (ground truth)");
  if (mask.width != truth.width || mask.height != truth.height ||
      mask.value.size() != truth.disparity.size()) {
    throw std::invalid_argument("nonOccludedTruth: the mask and the ground truth differ in size");
  }
  GroundTruth kept{truth.width, truth.height, {}};
  // On pages mapped in one call rather than a fault a page, appended rather than written over zeros.
  reserveOnPages(kept.disparity, truth.disparity.size());
  for (size_t k = 0; k < truth.disparity.size(); ++k) {
    kept.disparity.push_back(mask.value[k] == kNonOccluded ? truth.disparity[k]
                                                           : std::numeric_limits<float>::quiet_NaN());
  }
  return kept;
}

std::vector<float> fillHoles(std::span<const float> map, int32_t width, int32_t height) {
  requireSize(map.size(), width, height, "fillHoles");
  std::vector<float> filled(map.begin(), map.end());
  for (int32_t y = 0; y < height; ++y) {
    const std::span<float> row(filled.data() + size_t(y) * size_t(width), size_t(width));
    int32_t previous = -1;  // column of the last estimate to the left, -1 before the first
    for (int32_t x = 0; x <= width; ++x) {
      if (x < width && !std::isfinite(row[x])) continue;
      // Columns previous + 1 .. x - 1 are one run of holes between two estimates (or an end).
      const bool hasLeft = previous >= 0;
      const bool hasRight = x < width;
      if (x - previous > 1 && (hasLeft || hasRight)) {
        const float value = hasLeft && hasRight ? std::min(row[previous], row[x])
                            : hasLeft           ? row[previous]
                                                : row[x];
        std::fill(row.begin() + (previous + 1), row.begin() + x, value);
      }
      previous = x;
    }
  }
  return filled;
}

}  // namespace stereoprobe::engine
