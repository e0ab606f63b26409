#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/shift_table.h"
#include "engine/disparity.h"
#include "tests/support/reference_table.h"

// The disparity rule read literally, one pixel and one disparity at a time, from its statement
// in engine/disparity.h and from the table's own literal cell (tests/support/reference_table.h).
// Slow; small frames only. The engine's fast paths are checked against this, never against each
// other.
namespace stereoprobe::testing {

// C(x, y, d): the centre cell of the table for the left aim (x, y), right aim (x - d, y).
inline int32_t literalCost(const TStereoPair& pair, int32_t x, int32_t y, int32_t d,
                           int32_t radius) {
  return referenceCell(pair, {x, y}, {x - d, y}, radius, 0, 0);
}

inline std::vector<int32_t> literalCurve(const TStereoPair& pair, int32_t x, int32_t y,
                                         int32_t radius, int32_t dmin, int32_t dmax) {
  std::vector<int32_t> curve;
  for (int32_t d = dmin; d <= dmax; ++d) curve.push_back(literalCost(pair, x, y, d, radius));
  return curve;
}

// The d with the smallest value, ties to the smallest d.
inline int32_t literalArgmin(const std::vector<int32_t>& curve, int32_t dmin) {
  size_t best = 0;
  for (size_t i = 1; i < curve.size(); ++i) {
    if (curve[i] < curve[best]) best = i;
  }
  return dmin + static_cast<int32_t>(best);
}

// The right-referenced winner of the right pixel xr: the d with the smallest C(xr + d, y, d).
inline int32_t literalRightWinner(const TStereoPair& pair, int32_t xr, int32_t y, int32_t radius,
                                  int32_t dmin, int32_t dmax) {
  std::vector<int32_t> curve;
  for (int32_t d = dmin; d <= dmax; ++d) curve.push_back(literalCost(pair, xr + d, y, d, radius));
  return literalArgmin(curve, dmin);
}

// The ratio of the best cost outside d* +- 1 to C(d*), with the engine's stated conventions.
inline float literalPeakRatio(const std::vector<int32_t>& curve, int32_t dmin, int32_t winner) {
  bool rivalExists = false;
  int32_t rival = 0;
  for (size_t i = 0; i < curve.size(); ++i) {
    const int32_t d = dmin + static_cast<int32_t>(i);
    if (std::abs(d - winner) <= 1) continue;
    if (!rivalExists || curve[i] < rival) rival = curve[i];
    rivalExists = true;
  }
  const int32_t best = curve[size_t(winner - dmin)];
  if (!rivalExists) return std::numeric_limits<float>::quiet_NaN();
  if (best == 0) return rival == 0 ? 1.0f : std::numeric_limits<float>::infinity();
  return static_cast<float>(double(rival) / double(best));
}

// The smallest cost outside d* +- 1; INT32_MAX (the engine's "no rival") when no d lies there.
inline int32_t literalRivalCost(const std::vector<int32_t>& curve, int32_t dmin, int32_t winner) {
  int32_t rival = std::numeric_limits<int32_t>::max();
  for (size_t i = 0; i < curve.size(); ++i) {
    if (std::abs(dmin + static_cast<int32_t>(i) - winner) > 1) rival = std::min(rival, curve[i]);
  }
  return rival;
}

// The extras read from a pixel's curve besides the winner's cost and ratio: the rival, the
// costs beside d* (0 for a neighbour outside the range) and the curvature (a neighbour outside
// the range replaced by the other one; 0 over a range of one disparity).
inline void pushCurveExtras(engine::DisparityResult& result, const engine::Extras& extras,
                            const std::vector<int32_t>& curve, int32_t dmin, int32_t winner) {
  const int32_t lane = winner - dmin;
  if (extras.rivalCosts) result.rivalCost.push_back(literalRivalCost(curve, dmin, winner));
  if (extras.neighbourCosts) {
    result.minusCost.push_back(lane > 0 ? curve[size_t(lane - 1)] : 0);
    result.plusCost.push_back(size_t(lane + 1) < curve.size() ? curve[size_t(lane + 1)] : 0);
  }
  if (extras.curvatures) {
    const bool first = lane == 0, last = size_t(lane) + 1 == curve.size();
    const int64_t centre = curve[size_t(lane)];
    const int64_t left = first ? (last ? centre : curve[size_t(lane + 1)]) : curve[size_t(lane - 1)];
    const int64_t right = last ? (first ? centre : curve[size_t(lane - 1)]) : curve[size_t(lane + 1)];
    result.curvature.push_back(static_cast<int32_t>(left + right - 2 * centre));
  }
}

inline engine::DisparityResult literalMap(const TStereoPair& pair,
                                          const engine::MatchParams& params,
                                          const engine::Extras& extras) {
  const int32_t width = pair.FrameWidth;
  const int32_t height = pair.FrameHeight;
  const int32_t r = params.radius, dmin = params.minDisparity, dmax = params.maxDisparity;
  engine::DisparityResult result;
  result.width = width;
  result.height = height;
  for (int32_t y = 1; y <= height; ++y) {
    std::vector<int32_t> rightWinners(size_t(width) + 1);
    for (int32_t xr = 1; xr <= width; ++xr) {
      rightWinners[size_t(xr)] = literalRightWinner(pair, xr, y, r, dmin, dmax);
    }
    for (int32_t x = 1; x <= width; ++x) {
      const std::vector<int32_t> curve = literalCurve(pair, x, y, r, dmin, dmax);
      const int32_t winner = literalArgmin(curve, dmin);
      const auto cost = [&](int32_t d) { return int64_t{curve[size_t(d - dmin)]}; };
      if (extras.winnerCosts) result.winnerCost.push_back(curve[size_t(winner - dmin)]);
      if (extras.winners) result.winner.push_back(winner);
      if (extras.peakRatios) result.peakRatio.push_back(literalPeakRatio(curve, dmin, winner));
      if (extras.rightWinners) result.rightWinner.push_back(rightWinners[size_t(x)]);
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
        keep = xr >= 1 && xr <= width &&
               std::abs(winner - rightWinners[size_t(xr)]) <= *params.leftRightTolerance;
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

}  // namespace stereoprobe::testing
