#include "engine/confidence.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/decision.h"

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

// The confidence as an unsigned key in the same order, larger more confident. A ratio is a
// float >= 0 or +inf, whose bits order as the values do; a cost lies in 0..INT32_MAX. The
// curvature is clamped into 32 bits, which never bites: the engine's costs stay below 2^27
// (8 paths of 338,688 + kMaxPenalty), so the curvature lies within +-2^28.
uint32_t keyOf(Confidence kind, const DecisionCosts& c, size_t at) {
  switch (kind) {
    case Confidence::Ratio: return std::bit_cast<uint32_t>(ratioOf(c.best[at], c.rival[at]));
    case Confidence::Cost: return uint32_t(std::numeric_limits<int32_t>::max() - c.best[at]);
    case Confidence::Curvature: {
      constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
      return uint32_t(std::clamp(curvatureOf(c, at), -kLimit, kLimit) + int64_t{1} + kLimit);
    }
  }
  return 0;
}

void requireCosts(const DecisionCosts& c, size_t pixels) {
  if (c.best.size() != pixels || c.winner.size() != pixels || c.rival.size() != pixels ||
      c.minus.size() != pixels || c.plus.size() != pixels) {
    throw std::invalid_argument("the map's decision costs are missing or of another size");
  }
}

// The bad pixels among the k most confident, for each k of ks (ascending), keys and bad in the
// order ties are broken by. A histogram of the keys' upper 16 bits places every k in a bucket;
// only the buckets a k falls inside are ordered, by their lower 16 bits with a counting sort
// that keeps the tie order: a few passes over the pixels, whatever the confidences hold.
std::vector<int64_t> badAmongMostConfident(const std::vector<uint32_t>& keys, const std::vector<uint8_t>& bad,
                                           std::span<const int64_t> ks) {
  constexpr int32_t kBuckets = 1 << 16;
  std::vector<int32_t> count(kBuckets, 0), badCount(kBuckets, 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    ++count[keys[i] >> 16];
    badCount[keys[i] >> 16] += bad[i];
  }
  struct Inside {
    size_t cut;
    int64_t within;     // of the bucket's pixels, in its own order
    int64_t badBefore;  // in the more confident buckets
  };
  std::vector<int64_t> result(ks.size(), 0);
  std::vector<int32_t> slotOf(kBuckets, -1);
  std::vector<std::vector<Inside>> insides;
  int32_t b = kBuckets - 1;
  int64_t before = 0, badBefore = 0;
  for (size_t cut = 0; cut < ks.size(); ++cut) {
    while (before + count[size_t(b)] < ks[cut]) {
      before += count[size_t(b)];
      badBefore += badCount[size_t(b)];
      --b;
    }
    const int64_t within = ks[cut] - before;
    if (within == 0 || within == count[size_t(b)]) {
      result[cut] = badBefore + (within == 0 ? 0 : badCount[size_t(b)]);
      continue;
    }
    if (slotOf[size_t(b)] < 0) {
      slotOf[size_t(b)] = int32_t(insides.size());
      insides.emplace_back();
    }
    insides[size_t(slotOf[size_t(b)])].push_back({cut, within, badBefore});
  }
  if (insides.empty()) return result;

  std::vector<std::vector<uint32_t>> members(insides.size());  // lower 16 bits << 1 | bad
  for (size_t i = 0; i < keys.size(); ++i) {
    const int32_t slot = slotOf[keys[i] >> 16];
    if (slot >= 0) members[size_t(slot)].push_back((keys[i] & 0xFFFF) << 1 | bad[i]);
  }
  std::vector<int32_t> start(kBuckets);
  std::vector<uint8_t> ordered;
  for (size_t slot = 0; slot < insides.size(); ++slot) {
    std::fill(start.begin(), start.end(), 0);
    for (const uint32_t m : members[slot]) ++start[m >> 1];
    int32_t next = 0;
    for (int32_t v = kBuckets - 1; v >= 0; --v) next += std::exchange(start[size_t(v)], next);
    ordered.assign(members[slot].size(), 0);
    for (const uint32_t m : members[slot]) ordered[size_t(start[m >> 1]++)] = uint8_t(m & 1);
    int64_t running = 0;
    size_t taken = 0;
    for (const Inside& inside : insides[slot]) {
      for (; int64_t(taken) < inside.within; ++taken) running += ordered[taken];
      result[inside.cut] = inside.badBefore + running;
    }
  }
  return result;
}

// The trapezoids in the order the sum is written: b_1 / 2 first, b_20 / 2 last.
double areaOf(const std::array<double, kSparsificationSteps>& points) {
  double sum = points.front() / 2;
  for (size_t i = 1; i + 1 < points.size(); ++i) sum += points[i];
  return (sum + points.back() / 2) / kSparsificationSteps;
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
  const size_t pixels = truth.disparity.size();
  if (map.size() != pixels || size_t(truth.width) * size_t(truth.height) != pixels) {
    throw std::invalid_argument("sparsificationOf: the map and the truth differ in size");
  }
  requireCosts(costs, pixels);
  std::vector<uint32_t> keys;
  std::vector<uint8_t> bad;
  for (int32_t y = truth.height - 1; y >= 0; --y) {  // the top row first
    for (size_t at = size_t(y) * truth.width, end = at + truth.width; at < end; ++at) {
      if (!std::isfinite(map[at]) || !std::isfinite(truth.disparity[at])) continue;
      keys.push_back(keyOf(kind, costs, at));
      bad.push_back(std::abs(double(map[at]) - double(truth.disparity[at])) > badThreshold);
    }
  }
  Sparsification s;
  s.pixels = int64_t(keys.size());
  for (const uint8_t b : bad) s.bad += b;
  std::array<int64_t, kSparsificationSteps> ks{};
  for (int32_t i = 1; i <= kSparsificationSteps; ++i) ks[size_t(i - 1)] = i * s.pixels / kSparsificationSteps;
  const std::vector<int64_t> badFirst = badAmongMostConfident(keys, bad, ks);
  for (size_t i = 0; i < ks.size(); ++i) {
    const int64_t k = ks[i];
    s.curve[i] = k == 0 ? kNaN : 100.0 * double(badFirst[i]) / double(k);
    s.optimal[i] = k == 0 ? kNaN : 100.0 * double(std::max<int64_t>(0, k - (s.pixels - s.bad))) / double(k);
  }
  s.area = areaOf(s.curve);
  s.optimalArea = areaOf(s.optimal);
  return s;
}

}  // namespace stereoprobe::engine
