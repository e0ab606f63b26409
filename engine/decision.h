#pragma once

#include <cstdint>
#include <limits>

// The per-pixel parts of the rule that follow the costs, shared by the map, the curve readout
// and the tests' expectations of both: one wording of each formula.
namespace stereoprobe::engine::detail {

inline constexpr int32_t kNoRival = std::numeric_limits<int32_t>::max();  // no d outside d*+-1

// Uniqueness P: refused when the best cost outside d* +- 1 is at most (100 + P)% of C(d*):
// a rival as good as the winner (a flat region where every cost is 0, say) is not unique.
// 64-bit: an aggregated cost reaches 8 x (338,688 + 10^7), and 200 times that needs 40 bits.
inline bool isUnique(int32_t best, int32_t rival, int32_t percent) {
  if (rival == kNoRival) return true;
  return !(int64_t{100} * rival <= int64_t{100 + percent} * best);
}

inline float peakRatioOf(int32_t best, int32_t rival) {
  if (rival == kNoRival) return std::numeric_limits<float>::quiet_NaN();
  if (best == 0) return rival == 0 ? 1.0f : std::numeric_limits<float>::infinity();
  return static_cast<float>(static_cast<double>(rival) / static_cast<double>(best));
}

// C(d* - 1) + C(d* + 1) - 2 C(d*), a neighbour outside the range replaced by the other one, 0
// over a range of one disparity; minus and plus as the engine gives them (read only inside the
// range). int32: the engine's costs stay below 2^27 (8 paths of 338,688 + kMaxPenalty), so the
// curvature lies within +-2^28.
inline int32_t curvatureOf(int32_t winner, int32_t minDisparity, int32_t maxDisparity, int32_t minus, int32_t best,
                           int32_t plus) {
  if (minDisparity == maxDisparity) return 0;
  const int64_t below = winner > minDisparity ? minus : plus;
  const int64_t above = winner < maxDisparity ? plus : minus;
  return static_cast<int32_t>(below + above - 2 * int64_t{best});
}

// The subpixel rule; minus and plus are C(d* - 1) and C(d* + 1), read only when d* is strictly
// inside the range.
inline double subpixelOf(int32_t winner, int32_t minDisparity, int32_t maxDisparity,
                         int32_t minus, int32_t best, int32_t plus) {
  if (winner <= minDisparity || winner >= maxDisparity) return winner;
  const int64_t curvature = int64_t{minus} - 2 * int64_t{best} + plus;
  if (curvature <= 0) return winner;
  return winner + static_cast<double>(int64_t{minus} - plus) / (2.0 * static_cast<double>(curvature));
}

}  // namespace stereoprobe::engine::detail
