#include "rectify/disparity_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  std::vector<bool> shared(matches.size(), false);
  for (size_t k = 0; k < matches.size(); ++k) {
    int32_t agreeing = 0;
    for (size_t j = 0; j < matches.size() && agreeing < kNeighboursNeeded; ++j) {
      const double distance = std::hypot(matches[j].leftX - matches[k].leftX, matches[j].leftY - matches[k].leftY);
      if (j == k || distance > reach) continue;
      if (std::abs(disparityOf(matches[j]) - disparityOf(matches[k])) <= kSharedPixels + kSharedSlope * distance) {
        ++agreeing;
      }
    }
    shared[k] = agreeing >= kNeighboursNeeded;
  }
  return shared;
}

DisparityRange disparityRangeOf(const std::vector<MatchedPoints>& matches, cv::Size size) {
  const std::vector<bool> shared = sharedDisparities(matches, size);
  const bool anyShared = std::find(shared.begin(), shared.end(), true) != shared.end();
  DisparityRange range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (size_t k = 0; k < matches.size(); ++k) {
    if (anyShared && !shared[k]) continue;
    range.least = std::min(range.least, disparityOf(matches[k]));
    range.largest = std::max(range.largest, disparityOf(matches[k]));
  }
  return range;
}

}  // namespace stereoprobe::rectify
