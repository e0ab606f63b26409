#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/disparity.h"
#include "tests/engine/literal_rule.h"

// The census cost, the semi-global aggregation and the decisions on any cost, read literally
// from their statements in engine/census.h, engine/sgm_kernel.h and engine/disparity.h, one
// pixel, one path and one disparity at a time. Slow; small frames only.
namespace stereoprobe::testing {

inline bool insideFrame(const TStereoPair& pair, int64_t x, int64_t y) {
  return x >= 1 && x <= pair.FrameWidth && y >= 1 && y <= pair.FrameHeight;
}

// I = B + G + R as stored (a -1 sample counts as -1).
inline int32_t literalGrey(const TStereoPair& pair, Side side, int64_t x, int64_t y) {
  const auto& pixel = samplesOf(pair, side)[x - 1][y - 1];
  return pixel[0] + pixel[1] + pixel[2];
}

// Bit b for the b-th neighbour in the order dy = -c..c, dx = -c..c, the centre skipped.
inline uint64_t literalCensusCode(const TStereoPair& pair, Side side, int64_t x, int64_t y,
                                  int32_t c) {
  uint64_t code = 0;
  int32_t bit = 0;
  for (int32_t dy = -c; dy <= c; ++dy) {
    for (int32_t dx = -c; dx <= c; ++dx) {
      if (dx == 0 && dy == 0) continue;
      if (insideFrame(pair, x + dx, y + dy) &&
          literalGrey(pair, side, x + dx, y + dy) < literalGrey(pair, side, x, y)) {
        code |= uint64_t{1} << bit;
      }
      ++bit;
    }
  }
  return code;
}

inline int32_t literalCensusCost(const TStereoPair& pair, int64_t x, int64_t y, int32_t d,
                                 int32_t radius, int32_t c) {
  const int32_t bits = (2 * c + 1) * (2 * c + 1) - 1;
  int32_t sum = 0;
  for (int64_t v = y - radius; v <= y + radius; ++v) {
    for (int64_t u = x - radius; u <= x + radius; ++u) {
      if (!insideFrame(pair, u, v) || !insideFrame(pair, u - d, v)) {
        sum += bits;
        continue;
      }
      sum += std::popcount(literalCensusCode(pair, Side::Left, u, v, c) ^
                           literalCensusCode(pair, Side::Right, u - d, v, c));
    }
  }
  return sum;
}

// C under params' cost.
inline int32_t literalCostOf(const TStereoPair& pair, const engine::MatchParams& params,
                             int32_t x, int32_t y, int32_t d) {
  if (params.cost == engine::CostKind::Census) {
    return literalCensusCost(pair, x, y, d, params.radius, params.censusRadius);
  }
  return literalCost(pair, x, y, d, params.radius);
}

// Values per inside pixel and disparity: at ((y - 1) * width + x - 1) * count + d - dmin.
struct Volume {
  int32_t width = 0;
  int32_t height = 0;
  int32_t dmin = 0;
  int32_t count = 0;
  std::vector<int64_t> values;
  int64_t& at(int32_t x, int32_t y, int32_t d) {
    return values[(size_t(y - 1) * width + x - 1) * count + size_t(d - dmin)];
  }
  int64_t at(int32_t x, int32_t y, int32_t d) const {
    return values[(size_t(y - 1) * width + x - 1) * count + size_t(d - dmin)];
  }
};

inline Volume literalCostVolume(const TStereoPair& pair, const engine::MatchParams& params) {
  Volume c{pair.FrameWidth, pair.FrameHeight, params.minDisparity,
           params.maxDisparity - params.minDisparity + 1, {}};
  c.values.resize(size_t(c.width) * c.height * c.count);
  for (int32_t y = 1; y <= c.height; ++y) {
    for (int32_t x = 1; x <= c.width; ++x) {
      for (int32_t d = params.minDisparity; d <= params.maxDisparity; ++d) {
        c.at(x, y, d) = literalCostOf(pair, params, x, y, d);
      }
    }
  }
  return c;
}

// S: the sum over the paths r of L_r(p, d) = C(p, d) when p - r lies outside the frame, else
// C(p, d) + min(L_r(p-r, d), L_r(p-r, d-1) + P1, L_r(p-r, d+1) + P1, m + P2) - m, with
// m = min_k L_r(p-r, k) and d -+ 1 only inside the range.
inline Volume literalAggregated(const Volume& c, const engine::MatchParams& params) {
  struct Direction {
    int32_t dx, dy;
  };
  const Direction kFour[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const Direction kDiagonals[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  std::vector<Direction> paths(std::begin(kFour), std::end(kFour));
  if (params.aggregation == engine::Aggregation::Sgm8) {
    paths.insert(paths.end(), std::begin(kDiagonals), std::end(kDiagonals));
  }
  const engine::Penalties pen = engine::penaltiesOf(params);
  Volume s = c;
  std::fill(s.values.begin(), s.values.end(), 0);
  for (const Direction r : paths) {
    Volume l = c;
    // Visit p - r before p: rows in the path's vertical direction, columns in its horizontal.
    for (int32_t j = 0; j < c.height; ++j) {
      const int32_t y = r.dy >= 0 ? 1 + j : c.height - j;
      for (int32_t i = 0; i < c.width; ++i) {
        const int32_t x = r.dx >= 0 ? 1 + i : c.width - i;
        const int32_t px = x - r.dx, py = y - r.dy;
        if (px < 1 || px > c.width || py < 1 || py > c.height) continue;  // L = C
        int64_t m = l.at(px, py, c.dmin);
        for (int32_t k = 0; k < c.count; ++k) m = std::min(m, l.at(px, py, c.dmin + k));
        for (int32_t d = c.dmin; d < c.dmin + c.count; ++d) {
          int64_t best = std::min(l.at(px, py, d), m + pen.p2);
          if (d > c.dmin) best = std::min(best, l.at(px, py, d - 1) + pen.p1);
          if (d < c.dmin + c.count - 1) best = std::min(best, l.at(px, py, d + 1) + pen.p1);
          l.at(x, y, d) = c.at(x, y, d) + best - m;
        }
      }
    }
    for (size_t k = 0; k < s.values.size(); ++k) s.values[k] += l.values[k];
  }
  return s;
}

// The rules that follow the costs, on any V(x, y, d): the winner, uniqueness (<=), the
// left-right check, subpixel and the extras. rightOutside: whether V is defined for left
// pixels outside the frame (the box: the right winner takes every d), or not (semi-global:
// only the d that keep x' + d inside; none, and no estimate, when no d does).
inline engine::DisparityResult literalDecisions(
    int32_t width, int32_t height, const engine::MatchParams& params, const engine::Extras& extras,
    const std::function<int64_t(int32_t x, int32_t y, int32_t d)>& value, bool rightOutside) {
  const int32_t dmin = params.minDisparity, dmax = params.maxDisparity;
  engine::DisparityResult result;
  result.width = width;
  result.height = height;
  for (int32_t y = 1; y <= height; ++y) {
    std::vector<std::optional<int32_t>> rightWinners(size_t(width) + 1);
    for (int32_t xr = 1; xr <= width; ++xr) {
      std::optional<int64_t> best;
      for (int32_t d = dmin; d <= dmax; ++d) {
        const int64_t x = int64_t{xr} + d;
        if (!rightOutside && (x < 1 || x > width)) continue;
        const int64_t v = value(static_cast<int32_t>(x), y, d);
        if (!best || v < *best) {
          best = v;
          rightWinners[size_t(xr)] = d;
        }
      }
    }
    for (int32_t x = 1; x <= width; ++x) {
      std::vector<int32_t> curve;
      for (int32_t d = dmin; d <= dmax; ++d) curve.push_back(static_cast<int32_t>(value(x, y, d)));
      const int32_t winner = literalArgmin(curve, dmin);
      const auto cost = [&](int32_t d) { return int64_t{curve[size_t(d - dmin)]}; };
      if (extras.winnerCosts) result.winnerCost.push_back(curve[size_t(winner - dmin)]);
      if (extras.winners) result.winner.push_back(winner);
      if (extras.peakRatios) result.peakRatio.push_back(literalPeakRatio(curve, dmin, winner));
      if (extras.rightWinners) result.rightWinner.push_back(rightWinners[size_t(x)].value_or(dmin));
      pushCurveExtras(result, extras, curve, dmin, winner);

      bool keep = true;
      if (params.uniquenessPercent) {
        for (int32_t d = dmin; d <= dmax; ++d) {
          if (std::abs(d - winner) > 1 &&
              100 * cost(d) <= (100 + *params.uniquenessPercent) * cost(winner)) {
            keep = false;
          }
        }
      }
      if (keep && params.leftRightTolerance) {
        const int32_t xr = x - winner;
        keep = xr >= 1 && xr <= width && rightWinners[size_t(xr)] &&
               std::abs(winner - *rightWinners[size_t(xr)]) <= *params.leftRightTolerance;
      }
      double estimate = winner;
      if (keep && params.subpixel && dmin < winner && winner < dmax) {
        const int64_t minus = cost(winner - 1), centre = cost(winner), plus = cost(winner + 1);
        if (minus - 2 * centre + plus > 0) {
          estimate = winner + double(minus - plus) / (2.0 * double(minus - 2 * centre + plus));
        }
      }
      result.disparity.push_back(keep ? static_cast<float>(estimate) : engine::kNoEstimate);
    }
  }
  return result;
}

// The whole map under params, any cost and aggregation.
inline engine::DisparityResult literalMapOf(const TStereoPair& pair,
                                            const engine::MatchParams& params,
                                            const engine::Extras& extras) {
  if (params.aggregation == engine::Aggregation::Box) {
    return literalDecisions(pair.FrameWidth, pair.FrameHeight, params, extras,
                            [&](int32_t x, int32_t y, int32_t d) {
                              return int64_t{literalCostOf(pair, params, x, y, d)};
                            },
                            true);
  }
  const Volume s = literalAggregated(literalCostVolume(pair, params), params);
  return literalDecisions(pair.FrameWidth, pair.FrameHeight, params, extras,
                          [&](int32_t x, int32_t y, int32_t d) { return s.at(x, y, d); }, false);
}

}  // namespace stereoprobe::testing
