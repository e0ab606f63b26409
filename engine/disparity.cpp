// TEMPORARY body (replaced by the box-sum kernel later in this session): the rule read pixel
// by pixel from the snapshot, slow but plain, so that colleagues can compile and link.
#include "engine/disparity.h"

#include <algorithm>
#include <cstdlib>

#include "engine/decision.h"

namespace stereoprobe::engine {

namespace {

int32_t cost(const StereoSnapshot& s, int64_t x, int64_t y, int64_t d, int32_t r) {
  const auto inside = [](int64_t v, int32_t size) { return v >= 1 && v <= size; };
  int32_t sum = 0;
  for (int64_t dy = -r; dy <= r; ++dy) {
    for (int64_t dx = -r; dx <= r; ++dx) {
      const int64_t xl = x + dx, xr = x - d + dx, yy = y + dy;
      if (!inside(xl, s.width()) || !inside(xr, s.width()) || !inside(yy, s.height())) {
        sum += 768;
        continue;
      }
      for (int32_t c = 0; c < 3; ++c) {
        sum += std::abs(s.row(StereoSnapshot::Frame::Left, c, int32_t(yy - 1))[xl - 1] -
                        s.row(StereoSnapshot::Frame::Right, c, int32_t(yy - 1))[xr - 1]);
      }
    }
  }
  return sum;
}

}  // namespace

Outcome computeDisparity(const StereoSnapshot& frames, const MatchParams& params,
                         const Extras& extras, const ProgressCallback& progress,
                         const std::atomic<bool>* stop, int32_t /*threads*/) {
  if (auto problem = paramsProblem(params)) return EngineError{EngineStatus::InvalidParams, *problem};
  const int32_t w = frames.width(), h = frames.height(), r = params.radius;
  const int32_t dmin = params.minDisparity, dmax = params.maxDisparity;
  DisparityResult result;
  result.width = w;
  result.height = h;
  const size_t n = size_t(w) * h;
  result.disparity.assign(n, kNoEstimate);
  if (extras.winnerCosts) result.winnerCost.assign(n, 0);
  if (extras.peakRatios) result.peakRatio.assign(n, 0);
  if (extras.rightWinners) result.rightWinner.assign(n, 0);
  for (int32_t y = 1; y <= h; ++y) {
    if (stop != nullptr && stop->load()) return EngineError{EngineStatus::Cancelled, "cancelled"};
    std::vector<int32_t> right(size_t(w) + 1);
    for (int32_t xr = 1; xr <= w; ++xr) {
      int32_t best = std::numeric_limits<int32_t>::max();
      for (int32_t d = dmin; d <= dmax; ++d) {
        const int32_t c = cost(frames, int64_t{xr} + d, y, d, r);
        if (c < best) { best = c; right[xr] = d; }
      }
      if (extras.rightWinners) result.rightWinner[size_t(y - 1) * w + xr - 1] = right[xr];
    }
    for (int32_t x = 1; x <= w; ++x) {
      std::vector<int32_t> curve;
      for (int32_t d = dmin; d <= dmax; ++d) curve.push_back(cost(frames, x, y, d, r));
      const int32_t bi = int32_t(std::min_element(curve.begin(), curve.end()) - curve.begin());
      const int32_t winner = dmin + bi, best = curve[bi];
      int32_t rival = detail::kNoRival;
      for (int32_t i = 0; i < int32_t(curve.size()); ++i) {
        if (std::abs(i - bi) > 1) rival = std::min(rival, curve[i]);
      }
      const size_t at = size_t(y - 1) * w + x - 1;
      if (extras.winnerCosts) result.winnerCost[at] = best;
      if (extras.peakRatios) result.peakRatio[at] = detail::peakRatioOf(best, rival);
      if (params.uniquenessPercent && !detail::isUnique(best, rival, *params.uniquenessPercent)) continue;
      if (params.leftRightTolerance) {
        const int64_t xr = int64_t{x} - winner;
        if (xr < 1 || xr > w || std::abs(winner - right[xr]) > *params.leftRightTolerance) continue;
      }
      double value = winner;
      if (params.subpixel && bi > 0 && bi + 1 < int32_t(curve.size())) {
        value = detail::subpixelOf(winner, dmin, dmax, curve[bi - 1], best, curve[bi + 1]);
      }
      result.disparity[at] = static_cast<float>(value);
    }
    if (progress) progress(double(y) / h);
  }
  return result;
}

}  // namespace stereoprobe::engine
