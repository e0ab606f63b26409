/*
 * Finds the span of disparities in a set of matches without letting lone outliers stretch it. A
 * first pass marks the matches that enough near neighbours agree with; a second takes the extremes
 * of the marked ones, or of all when none is marked. The marks follow the caller's order of
 * matches, which links the two passes.
 */
#include "rectify/disparity_range.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace stereoprobe::rectify {

namespace {

constexpr int32_t kNeighboursNeeded = 2;
constexpr double kNeighbourhood = 1.0 / 20;  // of the frame's longer side
constexpr double kSharedPixels = 1.0;        // disparity pixels, plus
constexpr double kSharedSlope = 0.25;        // disparity pixels per pixel of distance

double disparityOf(const MatchedPoints& m) { return m.leftX - m.rightX; }

}  // namespace

std::vector<bool> sharedDisparities(const std::vector<MatchedPoints>& matches, cv::Size size) {
  const double reach = kNeighbourhood * std::max(size.width, size.height);
  // By column, so that each match looks only at those within reach across.
  std::vector<size_t> byColumn(matches.size());
  std::iota(byColumn.begin(), byColumn.end(), size_t{0});
  // Sorts indices, not matches, so that the marks can be written back in the caller's order.
  std::sort(byColumn.begin(), byColumn.end(), [&](size_t a, size_t b) { return matches[a].leftX < matches[b].leftX; });
  std::vector<bool> shared(matches.size(), false);
  size_t first = 0;  // the first, by column, within reach of the current match
  for (size_t at = 0; at < byColumn.size(); ++at) {
    const MatchedPoints& m = matches[byColumn[at]];
    while (matches[byColumn[first]].leftX < m.leftX - reach) ++first;
    int32_t agreeing = 0;
    for (size_t j = first; j < byColumn.size() && matches[byColumn[j]].leftX <= m.leftX + reach; ++j) {
      const MatchedPoints& other = matches[byColumn[j]];
      const double distance = std::hypot(other.leftX - m.leftX, other.leftY - m.leftY);
      // The match itself would agree at distance 0, and the window bounds only the columns, so the
      // full distance is tested too.
      if (j == at || distance > reach) continue;
      // At a distance of 8 pixels the disparities may differ by 1 + 0.25 * 8 = 3 pixels.
      agreeing += std::abs(disparityOf(other) - disparityOf(m)) <= kSharedPixels + kSharedSlope * distance;
      if (agreeing >= kNeighboursNeeded) break;
    }
    shared[byColumn[at]] = agreeing >= kNeighboursNeeded;
  }
  return shared;
}

DisparityRange disparityRangeOf(const std::vector<MatchedPoints>& matches, cv::Size size) {
  const std::vector<bool> shared = sharedDisparities(matches, size);
  const bool anyShared = std::find(shared.begin(), shared.end(), true) != shared.end();
  // The first match that counts replaces both infinities; without matches they would stay.
  DisparityRange range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (size_t k = 0; k < matches.size(); ++k) {
    if (anyShared && !shared[k]) continue;
    range.least = std::min(range.least, disparityOf(matches[k]));
    range.largest = std::max(range.largest, disparityOf(matches[k]));
  }
  return range;
}

}  // namespace stereoprobe::rectify
