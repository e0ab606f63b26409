/*
 * Turns the per-pixel readout of one aggregated row into map entries. For each row the caller
 * takes the arrays from prepare(), lets the kernel fill them for the whole row, then calls
 * decide(), which writes the extras asked for and puts each winner through the uniqueness,
 * left-right and subpixel rules. The whole row must be read first, because the left-right rule
 * looks up minima gathered from several left pixels.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "engine/decision.h"
#include "engine/disparity.h"
#include "engine/sgm_kernel.h"
#include "engine/sgm_pass.h"

namespace stereoprobe::engine::detail {

// The winners of one aggregated row and the rules that follow them, into the map.
template <typename T>
class RowDecider {
 public:
  // Each optional array is switched on by a rule or by an extra that reads it. The four arguments
  // are kept by reference and must outlive this object.
  RowDecider(const MatchParams& params, const Extras& extras, const Geometry& g,
             DisparityResult& result)
      : m_params(params), m_extras(extras), m_g(g), m_result(result),
        m_rivals(params.uniquenessPercent.has_value() || extras.peakRatios || extras.rivalCosts),
        m_neighbours(params.subpixel || extras.neighbourCosts || extras.curvatures),
        m_right(params.leftRightTolerance.has_value() || extras.rightWinners) {}

  // The arrays the readout of row y fills.
  const RowReadout<T>* prepare() {
    const int32_t width = m_g.width;
    m_winnerLane.resize(size_t(width));
    m_winnerCost.resize(size_t(width));
    if (m_rivals) m_rivalCost.resize(size_t(width));
    if (m_neighbours) {
      m_minusCost.resize(size_t(width));
      m_plusCost.resize(size_t(width));
    }
    // Reset for every row, since the readout lowers the values it finds here. Pixel x (from 0)
    // covers lanes entries from width - 1 - x on, hence width + lanes - 1 in all: 11 for width 4
    // and 8 lanes.
    if (m_right) {
      m_rightBest.assign(size_t(width + m_g.lanes - 1), std::numeric_limits<int32_t>::max());
      m_rightLane.assign(size_t(width + m_g.lanes - 1), 0);
    }
    // A null pointer makes the kernel skip that part of the readout.
    m_readout = RowReadout<T>{width,
                              m_g.lanes,
                              m_g.count,
                              nullptr,
                              m_winnerLane.data(),
                              m_winnerCost.data(),
                              m_rivals ? m_rivalCost.data() : nullptr,
                              m_right ? m_rightBest.data() : nullptr,
                              m_right ? m_rightLane.data() : nullptr,
                              m_neighbours ? m_minusCost.data() : nullptr,
                              m_neighbours ? m_plusCost.data() : nullptr};
    return &m_readout;
  }

  // Row y from the arrays that prepare() gave and the readout filled.
  void decide(int32_t y) {
    const int32_t width = m_g.width;
    const size_t rowStart = size_t(y - 1) * width;
    const int32_t dmin = m_params.minDisparity;
    for (int32_t x = 1; x <= width; ++x) {
      const size_t at = rowStart + x - 1;
      const int32_t lane = m_winnerLane[size_t(x - 1)];
      const int32_t winner = dmin + lane;
      const int32_t best = m_winnerCost[size_t(x - 1)];
      const int32_t rival = m_rivals ? m_rivalCost[size_t(x - 1)] : kNoRival;
      if (m_extras.winnerCosts) m_result.winnerCost[at] = best;
      if (m_extras.peakRatios) m_result.peakRatio[at] = peakRatioOf(best, rival);
      // Without a right winner dmin is stored, which looks the same as a real winner at dmin.
      if (m_extras.rightWinners) m_result.rightWinner[at] = rightWinner(x).value_or(dmin);
      if (m_extras.winners) m_result.winner[at] = winner;
      if (m_extras.rivalCosts) m_result.rivalCost[at] = rival;
      if (m_extras.neighbourCosts) {
        m_result.minusCost[at] = m_minusCost[size_t(x - 1)];
        m_result.plusCost[at] = m_plusCost[size_t(x - 1)];
      }
      if (m_extras.curvatures) {
        m_result.curvature[at] = curvatureOf(winner, dmin, m_params.maxDisparity, m_minusCost[size_t(x - 1)], best,
                                             m_plusCost[size_t(x - 1)]);
      }

      // A rejected pixel leaves its disparity entry untouched, though its extras are already
      // written.
      if (m_params.uniquenessPercent && !isUnique(best, rival, *m_params.uniquenessPercent)) continue;
      if (m_params.leftRightTolerance) {
        const int64_t xr = int64_t{x} - winner;
        if (xr < 1 || xr > width) continue;
        const std::optional<int32_t> back = rightWinner(static_cast<int32_t>(xr));
        // With tolerance 1, winner 12 passes against 13 and fails against 14.
        if (!back || std::abs(int64_t{winner} - *back) > *m_params.leftRightTolerance) continue;
      }
      double value = winner;
      if (m_params.subpixel) {
        value = subpixelOf(winner, dmin, m_params.maxDisparity, m_minusCost[size_t(x - 1)], best,
                           m_plusCost[size_t(x - 1)]);
      }
      m_result.disparity[at] = static_cast<float>(value);
    }
  }

 private:
  // The d with the smallest S(x' + d, y, d) over the d that keep x' + d inside the frame;
  // none when no d does.
  std::optional<int32_t> rightWinner(int32_t xr) const {
    // The readout puts lane i of left pixel X at width - X + i, and X = xr + dmin + i cancels the
    // lane. For width 100, dmin 2 and xr 7 that is 91; X = 12 at d = 5 (lane 3) lands there too.
    const int64_t index = int64_t{m_g.width} - xr - m_params.minDisparity;
    if (index < 0 || index >= int64_t(m_rightBest.size())) return std::nullopt;
    // Still at the reset value: no real lane reached this right pixel.
    if (m_rightBest[size_t(index)] == std::numeric_limits<int32_t>::max()) return std::nullopt;
    return m_params.minDisparity + m_rightLane[size_t(index)];
  }

  const MatchParams& m_params;
  const Extras& m_extras;
  const Geometry& m_g;
  DisparityResult& m_result;
  bool m_rivals;
  bool m_neighbours;  // C(d* -+ 1): for the subpixel rule, asked for, or for the curvature
  bool m_right;
  std::vector<int32_t> m_winnerLane, m_winnerCost, m_rivalCost, m_rightBest, m_rightLane;
  std::vector<int32_t> m_minusCost, m_plusCost;
  // Points into the vectors above, so it holds only until the next prepare().
  RowReadout<T> m_readout{};
};

}  // namespace stereoprobe::engine::detail
