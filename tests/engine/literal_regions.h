/*
 * Works out reference answers for scoring a disparity map against ground truth. One path builds
 * per-pixel region flags from the truth, an optional occlusion mask and the left sums; those
 * flags, with the map and its decision costs, give each pixel a cause, and the causes are then
 * tallied per region. A separate path ranks pixels by confidence and measures how the bad share
 * grows as less confident ones are admitted. All per-pixel arrays share one index, (y - 1) * width
 * + x - 1, so flags, causes, costs and map must come from frames of the same size.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "engine/confidence.h"
#include "engine/regions.h"

// The regions, causes and sparsification read literally, one pixel at a time, from their
// statements in engine/regions.h and engine/confidence.h. Slow; small frames only. The fast
// paths are checked against this.
namespace stereoprobe::testing {

// Holds references, so the truth and the sums must outlive it. The accessors do no bounds checks:
// callers test the range of x and y first.
struct LiteralFrame {
  const engine::GroundTruth& truth;
  const engine::FrameSums& left;
  int32_t width() const { return truth.width; }
  int32_t height() const { return truth.height; }
  // (X, Y) from 1, Y from the bottom.
  float d(int32_t x, int32_t y) const { return truth.disparity[size_t(y - 1) * width() + x - 1]; }
  // NaN and both infinities count as unknown truth.
  bool known(int32_t x, int32_t y) const { return std::isfinite(d(x, y)); }
  int32_t g(int32_t x, int32_t y) const { return left.sum[size_t(y - 1) * width() + x - 1]; }
};

// A supplied mask settles the answer alone; otherwise a pixel is occluded when its match leaves
// the frame or a nearer pixel of its row lands on the same right column.
inline bool literalOccluded(const LiteralFrame& f, const engine::OcclusionMask* mask, int32_t x, int32_t y) {
  if (!f.known(x, y)) return false;
  if (mask != nullptr) return mask->value[size_t(y - 1) * f.width() + x - 1] != engine::kNonOccluded;
  // Halves round up: at x = 10, d = 2.5 gives column 7 and d = -2.5 gives column 12.
  const auto column = [](int32_t x, float d) { return double(x) - std::floor(double(d) + 0.5); };
  const double m = column(x, f.d(x, y));
  if (m < 1 || m > f.width()) return true;
  for (int32_t other = 1; other <= f.width(); ++other) {
    // The margin is strict, so two pixels sharing a column with disparities 4.6 and 5.4 do not
    // hide each other, and a pixel never hides itself.
    if (f.known(other, y) && column(other, f.d(other, y)) == m && double(f.d(other, y)) > double(f.d(x, y)) + 1) {
      return true;
    }
  }
  return false;
}

// Compares the mean squared horizontal step over the part of the window inside the frame with (3t)
// squared. A step is the larger of the differences to the left and right neighbours.
inline bool literalTextureless(const LiteralFrame& f, int32_t x, int32_t y, int32_t w, int32_t t) {
  const auto h = [&](int32_t u, int32_t v) {
    int32_t largest = 0;
    if (u > 1) largest = std::max(largest, std::abs(f.g(u, v) - f.g(u - 1, v)));
    if (u < f.width()) largest = std::max(largest, std::abs(f.g(u + 1, v) - f.g(u, v)));
    return int64_t{largest};
  };
  int64_t sum = 0, n = 0;
  for (int32_t v = y - w; v <= y + w; ++v) {
    for (int32_t u = x - w; u <= x + w; ++u) {
      if (u < 1 || u > f.width() || v < 1 || v > f.height()) continue;
      sum += h(u, v) * h(u, v);
      ++n;
    }
  }
  // Multiplying by n avoids a division: with t = 4 and 9 pixels the sum must be below 144 * 9 =
  // 1296. With t = 0 nothing is textureless.
  return sum < int64_t{3 * t} * (3 * t) * n;
}

// True when a known 4-neighbour differs by at least gap; unknown neighbours make no edge.
inline bool literalEdge(const LiteralFrame& f, int32_t x, int32_t y, double gap) {
  if (!f.known(x, y)) return false;
  const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& s : steps) {
    const int32_t u = x + s[0], v = y + s[1];
    if (u < 1 || u > f.width() || v < 1 || v > f.height() || !f.known(u, v)) continue;
    if (std::abs(double(f.d(x, y)) - double(f.d(u, v))) >= gap) return true;
  }
  return false;
}

// Flags are pushed in index order, bottom row first, and may overlap, since textureless is set
// even where the truth is unknown.
inline engine::RegionMap literalRegionMap(const engine::GroundTruth& truth, const engine::OcclusionMask* mask,
                                          const engine::FrameSums& left, const engine::RegionRules& rules) {
  const LiteralFrame f{truth, left};
  engine::RegionMap map{truth.width, truth.height, {}};
  for (int32_t y = 1; y <= f.height(); ++y) {
    for (int32_t x = 1; x <= f.width(); ++x) {
      uint8_t flags = 0;
      const bool occluded = literalOccluded(f, mask, x, y);
      if (f.known(x, y)) flags |= engine::region::kKnown;
      if (occluded) flags |= engine::region::kOccluded;
      if (literalTextureless(f, x, y, rules.texturelessWidth, rules.texturelessThreshold)) {
        flags |= engine::region::kTextureless;
      }
      bool nearEdge = false;
      const int32_t w = rules.discontinuityWidth;
      for (int32_t v = y - w; v <= y + w; ++v) {
        for (int32_t u = x - w; u <= x + w; ++u) {
          if (u >= 1 && u <= f.width() && v >= 1 && v <= f.height()) {
            nearEdge = nearEdge || literalEdge(f, u, v, rules.discontinuityGap);
          }
        }
      }
      // Occlusion takes precedence, so no pixel carries both flags, though an occluded pixel can
      // still be the edge that marks its neighbours.
      if (f.known(x, y) && !occluded && nearEdge) flags |= engine::region::kDiscontinuity;
      map.flags.push_back(flags);
    }
  }
  return map;
}

// A pixel's verdict read from the rule: unscored where the truth is unknown (or at a hole when
// holes are left out), good where an estimate lies within T, else the first bad cause that holds.
// map: as the scores take it (already filled for HolesMode::Fill).
inline engine::Cause literalCause(const std::vector<float>& map, const engine::GroundTruth& truth,
                                  const engine::RegionMap& regions, const engine::DecisionCosts& costs,
                                  const engine::RegionRules& rules, engine::HolesMode holes, size_t at) {
  using engine::Cause;
  // The order of the tests below is the priority of the causes. A hole that is not excluded can
  // never be good and falls through to them.
  const uint8_t flags = regions.flags[at];
  if ((flags & engine::region::kKnown) == 0) return Cause::Unscored;
  const bool hole = !std::isfinite(map[at]);
  if (hole && holes == engine::HolesMode::Exclude) return Cause::Unscored;
  if (!hole && std::abs(double(map[at]) - double(truth.disparity[at])) <= rules.badThreshold) return Cause::Good;
  if ((flags & engine::region::kOccluded) != 0) return Cause::Occluded;
  if ((flags & engine::region::kDiscontinuity) != 0) return Cause::Discontinuity;
  if ((flags & engine::region::kTextureless) != 0) return Cause::Textureless;
  const int64_t rival = costs.rival[at], best = costs.best[at];
  // Without a rival there is no ambiguity. Otherwise the bound is inclusive: at 10 percent and
  // best = 50, a rival of 55 is ambiguous (5500 <= 5500) and 56 is not.
  if (rival != std::numeric_limits<int32_t>::max() && 100 * rival <= (100 + rules.ambiguityPercent) * best) {
    return Cause::Ambiguous;
  }
  return Cause::Other;
}

// Each region's pixels and bad ones, and each cause's, counted pixel by pixel from the rule.
inline engine::RegionReport literalReport(const engine::RegionMap& regions, const std::vector<engine::Cause>& causes) {
  engine::RegionReport report;
  for (size_t at = 0; at < causes.size(); ++at) {
    if (causes[at] == engine::Cause::Unscored) continue;
    const bool bad = engine::isBad(causes[at]);
    if (bad) ++report.causes[size_t(engine::causeIndex(causes[at]))];
    for (int32_t r = 0; r < engine::kRegionCount; ++r) {
      // Regions overlap, so one pixel may be counted in several of them, while it adds to at most
      // one cause.
      if (!engine::inRegion(regions.flags[at], static_cast<engine::Region>(r))) continue;
      ++report.regions[size_t(r)].pixels;
      report.regions[size_t(r)].bad += bad;
    }
  }
  return report;
}

// The exact confidence as a double (every value the engine's costs give is exact in one).
inline double literalConfidence(engine::Confidence kind, const engine::DecisionCosts& c, size_t at) {
  const int64_t best = c.best[at];
  switch (kind) {
    case engine::Confidence::Ratio:
      // Infinity rather than NaN keeps the values ordered for the sort and ranks a pixel without a
      // rival first.
      if (c.rival[at] == std::numeric_limits<int32_t>::max()) return std::numeric_limits<double>::infinity();
      if (best == 0) return c.rival[at] == 0 ? 1.0 : std::numeric_limits<double>::infinity();
      // Rounding to float makes ratios that differ only beyond float precision tie, which affects
      // the ranking.
      return static_cast<float>(double(c.rival[at]) / double(best));
    case engine::Confidence::Cost:
      // Negated so that a lower cost ranks as more confident.
      return -double(best);
    case engine::Confidence::Curvature:
      return double(c.curvature[at]);
  }
  return 0;
}

// Sorted whole, most confident first, ties by rows from the top and pixels from the left.
inline engine::Sparsification literalSparsification(engine::Confidence kind, const std::vector<float>& map,
                                                    const engine::GroundTruth& truth,
                                                    const engine::DecisionCosts& costs, double threshold) {
  struct Pixel {
    double confidence;
    bool bad;
  };
  std::vector<Pixel> pixels;
  // Y counts from the bottom, so going down from height collects the top row first; the stable
  // sort then keeps this order among ties.
  for (int32_t y = truth.height; y >= 1; --y) {
    for (int32_t x = 1; x <= truth.width; ++x) {
      const size_t at = size_t(y - 1) * truth.width + x - 1;
      if (!std::isfinite(map[at]) || !std::isfinite(truth.disparity[at])) continue;
      pixels.push_back({literalConfidence(kind, costs, at),
                        std::abs(double(map[at]) - double(truth.disparity[at])) > threshold});
    }
  }
  std::stable_sort(pixels.begin(), pixels.end(),
                   [](const Pixel& a, const Pixel& b) { return a.confidence > b.confidence; });
  engine::Sparsification s;
  s.pixels = int64_t(pixels.size());
  for (const Pixel& p : pixels) s.bad += p.bad;
  double area = 0, optimalArea = 0;
  for (int32_t i = 1; i <= engine::kSparsificationSteps; ++i) {
    // The k most confident pixels, rounded down; with fewer pixels than steps the first k is 0,
    // its points are NaN and so are both areas.
    const int64_t k = i * s.pixels / engine::kSparsificationSteps;
    int64_t bad = 0;
    for (int64_t j = 0; j < k; ++j) bad += pixels[size_t(j)].bad;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.curve[size_t(i - 1)] = k == 0 ? nan : 100.0 * double(bad) / double(k);
    // The best possible order puts every bad pixel last: of 10 pixels with 3 bad, k = 8 must
    // include 8 - 7 = 1 bad, or 12.5 percent.
    s.optimal[size_t(i - 1)] = k == 0 ? nan : 100.0 * double(std::max<int64_t>(0, k - (s.pixels - s.bad))) / double(k);
    // Trapezoid rule with the end points at half weight; the curve starts at the first step, not
    // at zero.
    const double weight = i == 1 || i == engine::kSparsificationSteps ? 0.5 : 1.0;
    area += weight * s.curve[size_t(i - 1)];
    optimalArea += weight * s.optimal[size_t(i - 1)];
  }
  s.area = area / engine::kSparsificationSteps;
  s.optimalArea = optimalArea / engine::kSparsificationSteps;
  return s;
}

}  // namespace stereoprobe::testing
