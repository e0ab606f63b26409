/*
 * Turns the decision costs of a map into a confidence per pixel, and measures how well that
 * confidence sorts bad estimates last. For a curve, countedPixelsOf gives each pixel a verdict
 * against the truth, keysFor turns the costs into unsigned keys, and curvesOf counts the bad
 * pixels among the largest keys. Verdicts and keys are matched by index alone, so both are written
 * top row first although map and costs keep the bottom row first. confidenceMap stands apart: it
 * returns plain floats in the costs' own order.
 */
#include "engine/confidence.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/page_memory.h"
#include "engine/decision.h"
#include "engine/most_confident.h"
#include "engine/step_test.h"

namespace stereoprobe::engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// peakRatioOf answers NaN when there is no rival, which has no place in an order; here that case
// becomes +inf, the most confident value.
float ratioOf(int32_t best, int32_t rival) {
  return rival == detail::kNoRival ? std::numeric_limits<float>::infinity() : detail::peakRatioOf(best, rival);
}

// The confidence at a pixel as an unsigned key in the same order, larger more confident. A
// ratio is a float >= 0 or +inf, whose bits order as the values do; a cost lies in
// 0..INT32_MAX; a curvature, any int32, is moved up by 2^31.
template <Confidence kKind>
uint32_t keyOf(const DecisionCosts& c, size_t at) {
  // 64-bit, so that the sum in the curvature branch cannot overflow before it is narrowed.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if constexpr (kKind == Confidence::Ratio) {
    return std::bit_cast<uint32_t>(ratioOf(c.best[at], c.rival[at]));
  } else if constexpr (kKind == Confidence::Cost) {
    return uint32_t(kLimit - c.best[at]);
  } else {
    // A curvature of -5 becomes 2147483643 and 0 becomes 2147483648; the lowest int32 gives 0, so
    // the result always fits 32 bits.
    return uint32_t(int64_t{c.curvature[at]} + int64_t{1} + kLimit);
  }
}

// All three arrays are checked whatever the confidence asked for, because keyOf indexes them
// without bounds checks.
void requireCosts(const DecisionCosts& c, size_t pixels) {
  if (c.best.size() != pixels || c.rival.size() != pixels || c.curvature.size() != pixels) {
    throw std::invalid_argument("the map's decision costs are missing or of another size");
  }
}

// The trapezoids in the order the sum is written: b_1 / 2 first, b_20 / 2 last.
double areaOf(const std::array<double, kSparsificationSteps>& points) {
  // No trapezoid covers the stretch before the first point: a curve of 10 percent throughout gives
  // (5 + 18 * 10 + 5) / 20 = 9.5, not 10. A NaN point makes the whole area NaN.
  double sum = points.front() / 2;
  for (size_t i = 1; i + 1 < points.size(); ++i) sum += points[i];
  return (sum + points.back() / 2) / kSparsificationSteps;
}

// Every pixel's key, counted or not, in the order of ties: the rows from the top.
template <Confidence kKind>
void keysOf(const DecisionCosts& costs, int32_t width, int32_t height, uint32_t* keys) {
  for (int32_t y = 0; y < height; ++y) {
    // Mirrors the row: with a height of 3, row 0 of the costs goes to row 2 of the keys.
    // countedPixelsOf mirrors its verdicts the same way, and the two must change together.
    uint32_t* out = keys + size_t(height - 1 - y) * width;
    const size_t rowStart = size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) out[x] = keyOf<kKind>(costs, rowStart + x);
  }
}

// Chooses the kind once, outside the pixel loops, so that each loop is compiled for a single
// formula.
void keysFor(Confidence kind, const DecisionCosts& costs, int32_t width, int32_t height, uint32_t* keys) {
  switch (kind) {
    case Confidence::Ratio: return keysOf<Confidence::Ratio>(costs, width, height, keys);
    case Confidence::Cost: return keysOf<Confidence::Cost>(costs, width, height, keys);
    case Confidence::Curvature: return keysOf<Confidence::Curvature>(costs, width, height, keys);
  }
}

// Expects keys and verdicts of equal length and row order. Both curves use the same cut points, so
// they can be compared point by point.
Sparsification curvesOf(std::span<const uint32_t> keys, const CountedPixels& counted) {
  Sparsification s;
  s.pixels = counted.pixels;
  s.bad = counted.badCount;
  std::array<int64_t, kSparsificationSteps> ks{};
  // The product is 64-bit because s.pixels is. With 50 counted pixels the cuts are 2, 5, 7 and so
  // on up to 50; they never decrease, and the last is the full count.
  for (int32_t i = 1; i <= kSparsificationSteps; ++i) ks[size_t(i - 1)] = i * s.pixels / kSparsificationSteps;
  const std::vector<int64_t> badFirst = badAmongLargestKeys(keys, counted.verdicts, ks);
  for (size_t i = 0; i < ks.size(); ++i) {
    const int64_t k = ks[i];
    s.curve[i] = k == 0 ? kNaN : 100.0 * double(badFirst[i]) / double(k);
    // The best possible order meets a bad pixel only once the good ones are used up: with 100
    // pixels, 30 of them bad, the first 75 hold 75 - 70 = 5 bad ones, or 6.67 percent.
    s.optimal[i] = k == 0 ? kNaN : 100.0 * double(std::max<int64_t>(0, k - (s.pixels - s.bad))) / double(k);
  }
  s.area = areaOf(s.curve);
  s.optimalArea = areaOf(s.optimal);
  return s;
}

}  // namespace

std::vector<float> confidenceMap(Confidence kind, const DecisionCosts& c) {
  const size_t pixels = c.best.size();
  // The size comes from best itself, so this catches a rival or curvature array that does not
  // match it.
  requireCosts(c, pixels);
  std::vector<float> values(pixels);
  for (size_t at = 0; at < pixels; ++at) {
    switch (kind) {
      case Confidence::Ratio: values[at] = ratioOf(c.best[at], c.rival[at]); break;
      // Negated after the conversion to float, so a cost of 0 is stored as -0.0, which still
      // compares equal to 0.
      case Confidence::Cost: values[at] = -static_cast<float>(c.best[at]); break;
      case Confidence::Curvature: values[at] = static_cast<float>(c.curvature[at]); break;
    }
  }
  return values;
}

CountedPixels countedPixelsOf(std::span<const float> map, const GroundTruth& truth, double badThreshold) {
  if (map.size() != truth.disparity.size() || size_t(truth.width) * size_t(truth.height) != map.size()) {
    throw std::invalid_argument("sparsificationOf: the map and the truth differ in size");
  }
  CountedPixels counted{truth.width, truth.height, {}, 0, 0};
  reserveOnPages(counted.verdicts, map.size());
  counted.verdicts.resize(map.size());
  const detail::StepTest wrong(badThreshold, false);
  std::vector<uint8_t> badAt(size_t(truth.width));
  int64_t pixels = 0, badCount = 0;
  for (int32_t y = 0; y < truth.height; ++y) {
    const size_t rowStart = size_t(y) * truth.width;
    // One row of flags serves all rows; without the reset, marks from the row before would carry
    // over.
    std::fill(badAt.begin(), badAt.end(), uint8_t{0});
    wrong.orInto(map.data() + rowStart, truth.disparity.data() + rowStart, truth.width, badAt.data());
    // The rows from the top: the order of ties.
    uint8_t* out = counted.verdicts.data() + size_t(truth.height - 1 - y) * truth.width;
    const float* estimates = map.data() + rowStart;
    const float* truths = truth.disparity.data() + rowStart;
    for (int32_t x = 0; x < truth.width; ++x) {
      constexpr float kInfinity = std::numeric_limits<float>::infinity();
      // The comparison is false for NaN and for both infinities, so one test per side finds a
      // missing estimate or an unknown truth.
      const bool seen = (std::abs(estimates[x]) < kInfinity) & (std::abs(truths[x]) < kInfinity);
      out[x] = seen ? badAt[size_t(x)] != 0 ? verdict::kBad : verdict::kGood : verdict::kNotCounted;
      pixels += seen;
      // Adds the flag itself, not the verdict, so it relies on orInto writing 0 or 1 and leaving
      // pixels that are not counted at 0.
      badCount += badAt[size_t(x)];
    }
  }
  counted.pixels = pixels;
  counted.badCount = badCount;
  return counted;
}

Sparsification sparsificationOf(Confidence kind, const CountedPixels& counted, const DecisionCosts& costs,
                                std::vector<uint32_t>& keys) {
  const size_t pixels = size_t(counted.width) * size_t(counted.height);
  requireCosts(costs, pixels);
  if (keys.size() < pixels) {
    // Emptied before growing, so no old keys have to be moved into the new storage.
    keys.clear();
    reserveOnPages(keys, pixels);
    keys.resize(pixels);
  }
  keysFor(kind, costs, counted.width, counted.height, keys.data());
  // The buffer may be larger than this map needs, so the span is cut to the pixels just written.
  return curvesOf({keys.data(), pixels}, counted);
}

Sparsification sparsificationOf(Confidence kind, std::span<const float> map, const GroundTruth& truth,
                                const DecisionCosts& costs, double badThreshold) {
  // Checked before the pass over the map, so that unusable costs fail early.
  requireCosts(costs, map.size());
  std::vector<uint32_t> keys;
  return sparsificationOf(kind, countedPixelsOf(map, truth, badThreshold), costs, keys);
}

std::array<Sparsification, kConfidenceCount> sparsificationsOf(std::span<const float> map, const GroundTruth& truth,
                                                               const DecisionCosts& costs, double badThreshold) {
  requireCosts(costs, map.size());
  const CountedPixels counted = countedPixelsOf(map, truth, badThreshold);
  std::vector<uint32_t> keys;
  std::array<Sparsification, kConfidenceCount> curves;
  // The loop casts its index to Confidence, so the enumerators must stay numbered from 0 without
  // gaps and kConfidenceCount must match them. The first round sizes keys and the later ones
  // overwrite it.
  for (int32_t kind = 0; kind < kConfidenceCount; ++kind) {
    curves[size_t(kind)] = sparsificationOf(static_cast<Confidence>(kind), counted, costs, keys);
  }
  return curves;
}

}  // namespace stereoprobe::engine
