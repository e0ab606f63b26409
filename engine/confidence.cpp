#include "engine/confidence.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/decision.h"
#include "engine/most_confident.h"

namespace stereoprobe::engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

float ratioOf(int32_t best, int32_t rival) {
  return rival == detail::kNoRival ? std::numeric_limits<float>::infinity() : detail::peakRatioOf(best, rival);
}

int64_t curvatureOf(const DecisionCosts& c, size_t at) {
  if (c.minDisparity == c.maxDisparity) return 0;
  const int32_t winner = c.winner[at];
  const int64_t minus = winner > c.minDisparity ? c.minus[at] : c.plus[at];
  const int64_t plus = winner < c.maxDisparity ? c.plus[at] : c.minus[at];
  return minus + plus - 2 * int64_t{c.best[at]};
}

// The confidence at a pixel as an unsigned key in the same order, larger more confident. A
// ratio is a float >= 0 or +inf, whose bits order as the values do; a cost lies in
// 0..INT32_MAX. The curvature is clamped into 32 bits, which never bites: the engine's costs stay
// below 2^27 (8 paths of 338,688 + kMaxPenalty), so the curvature lies within +-2^28.
template <Confidence kKind>
uint32_t keyOf(const DecisionCosts& c, size_t at) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if constexpr (kKind == Confidence::Ratio) {
    return std::bit_cast<uint32_t>(ratioOf(c.best[at], c.rival[at]));
  } else if constexpr (kKind == Confidence::Cost) {
    return uint32_t(kLimit - c.best[at]);
  } else {
    return uint32_t(std::clamp(curvatureOf(c, at), -kLimit, kLimit) + int64_t{1} + kLimit);
  }
}

void requireCosts(const DecisionCosts& c, size_t pixels) {
  if (c.best.size() != pixels || c.winner.size() != pixels || c.rival.size() != pixels ||
      c.minus.size() != pixels || c.plus.size() != pixels) {
    throw std::invalid_argument("the map's decision costs are missing or of another size");
  }
}

// The trapezoids in the order the sum is written: b_1 / 2 first, b_20 / 2 last.
double areaOf(const std::array<double, kSparsificationSteps>& points) {
  double sum = points.front() / 2;
  for (size_t i = 1; i + 1 < points.size(); ++i) sum += points[i];
  return (sum + points.back() / 2) / kSparsificationSteps;
}

// The pixels a curve counts (an estimate and a known truth) in the order of ties, the rows from
// the top and the pixels from the left: their keys, and whether each is bad.
struct Scored {
  std::vector<uint32_t> keys;
  std::vector<uint8_t> bad;
  int64_t badCount = 0;
};

template <Confidence kKind>
void score(std::span<const float> map, const GroundTruth& truth, const DecisionCosts& costs, double badThreshold,
           Scored& s) {
  // Reserved, not sized: only the pages written are touched, and nothing is zeroed first.
  s.keys.clear();
  s.bad.clear();
  s.keys.reserve(map.size());
  s.bad.reserve(map.size());
  int64_t badCount = 0;
  for (int32_t y = truth.height - 1; y >= 0; --y) {
    for (size_t at = size_t(y) * truth.width, end = at + truth.width; at < end; ++at) {
      if (!std::isfinite(map[at]) || !std::isfinite(truth.disparity[at])) continue;
      const bool bad = std::abs(double(map[at]) - double(truth.disparity[at])) > badThreshold;
      s.keys.push_back(keyOf<kKind>(costs, at));
      s.bad.push_back(bad);
      badCount += bad;
    }
  }
  s.badCount = badCount;
}

void scoreFor(Confidence kind, std::span<const float> map, const GroundTruth& truth, const DecisionCosts& costs,
              double badThreshold, Scored& s) {
  switch (kind) {
    case Confidence::Ratio: return score<Confidence::Ratio>(map, truth, costs, badThreshold, s);
    case Confidence::Cost: return score<Confidence::Cost>(map, truth, costs, badThreshold, s);
    case Confidence::Curvature: return score<Confidence::Curvature>(map, truth, costs, badThreshold, s);
  }
}

Sparsification curvesOf(const Scored& scored) {
  Sparsification s;
  s.pixels = int64_t(scored.keys.size());
  s.bad = scored.badCount;
  std::array<int64_t, kSparsificationSteps> ks{};
  for (int32_t i = 1; i <= kSparsificationSteps; ++i) ks[size_t(i - 1)] = i * s.pixels / kSparsificationSteps;
  const std::vector<int64_t> badFirst = badAmongLargestKeys(scored.keys, scored.bad, ks);
  for (size_t i = 0; i < ks.size(); ++i) {
    const int64_t k = ks[i];
    s.curve[i] = k == 0 ? kNaN : 100.0 * double(badFirst[i]) / double(k);
    s.optimal[i] = k == 0 ? kNaN : 100.0 * double(std::max<int64_t>(0, k - (s.pixels - s.bad))) / double(k);
  }
  s.area = areaOf(s.curve);
  s.optimalArea = areaOf(s.optimal);
  return s;
}

void requireSizes(std::span<const float> map, const GroundTruth& truth, const DecisionCosts& costs) {
  const size_t pixels = truth.disparity.size();
  if (map.size() != pixels || size_t(truth.width) * size_t(truth.height) != pixels) {
    throw std::invalid_argument("sparsificationOf: the map and the truth differ in size");
  }
  requireCosts(costs, pixels);
}

}  // namespace

std::vector<float> confidenceMap(Confidence kind, const DecisionCosts& c) {
  const size_t pixels = c.best.size();
  requireCosts(c, pixels);
  std::vector<float> values(pixels);
  for (size_t at = 0; at < pixels; ++at) {
    switch (kind) {
      case Confidence::Ratio: values[at] = ratioOf(c.best[at], c.rival[at]); break;
      case Confidence::Cost: values[at] = -static_cast<float>(c.best[at]); break;
      case Confidence::Curvature: values[at] = static_cast<float>(curvatureOf(c, at)); break;
    }
  }
  return values;
}

Sparsification sparsificationOf(Confidence kind, std::span<const float> map, const GroundTruth& truth,
                                const DecisionCosts& costs, double badThreshold) {
  requireSizes(map, truth, costs);
  Scored scored;
  scoreFor(kind, map, truth, costs, badThreshold, scored);
  return curvesOf(scored);
}

std::array<Sparsification, kConfidenceCount> sparsificationsOf(std::span<const float> map, const GroundTruth& truth,
                                                               const DecisionCosts& costs, double badThreshold) {
  requireSizes(map, truth, costs);
  Scored scored;
  std::array<Sparsification, kConfidenceCount> curves;
  for (int32_t kind = 0; kind < kConfidenceCount; ++kind) {
    scoreFor(static_cast<Confidence>(kind), map, truth, costs, badThreshold, scored);
    curves[size_t(kind)] = curvesOf(scored);
  }
  return curves;
}

}  // namespace stereoprobe::engine
