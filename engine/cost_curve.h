#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/sample_view.h"

// Interactive readouts for one pixel or one row, straight from the pair's views on the UI
// thread: no snapshot, no threads. Their values are those of computeDisparity.
namespace stereoprobe::engine {

// C(X, Y, d) for d = minDisparity..maxDisparity (the table's centre cell for the left aim
// (X, Y) and the right aim (X - d, Y)). X, Y are frame coordinates (1-based, Y from the
// bottom) and may be anything, outside the frame too; radius is brought into 0..10. Empty
// when the range breaks MatchParams' limits (dmin > dmax, |d| > 2047, more than 1024 values).
// Exact for any stored sample value.
std::vector<int32_t> costCurve(const SampleView& left, const SampleView& right, int32_t x,
                               int32_t y, int32_t radius, int32_t minDisparity,
                               int32_t maxDisparity);

struct CurveWinner {
  int32_t disparity = 0;          // d*: the smallest cost; ties go to the smallest d
  int32_t cost = 0;               // C(d*)
  float peakRatio = 0;            // best cost outside d* +- 1 over C(d*); see peakRatioOf
  double subpixelDisparity = 0;   // the subpixel rule's estimate; == disparity where it does
                                  // not apply (d* at an end of the range, or no positive
                                  // curvature)
};

// The winner of a curve whose first value is at minDisparity. An empty curve gives
// {minDisparity, 0, NaN, minDisparity}.
CurveWinner winnerOf(std::span<const int32_t> curve, int32_t minDisparity);

// The whole row Y: every X in 1..width and every d in the range.
struct CostSlice {
  int32_t width = 0;                // X values: 1..width
  int32_t minDisparity = 0;
  int32_t count = 0;                // disparities: minDisparity .. minDisparity + count - 1
  std::vector<int32_t> cost;        // C(X, Y, d) at (d - minDisparity) * width + (X - 1)
  std::vector<int32_t> winner;      // per X: d*
};

// Fast: running box sums, SIMD. Radius is brought into 0..10; an empty slice (count 0) when
// the range breaks MatchParams' limits; a slice of 768-per-pixel costs for a Y outside the frame.
// Samples outside -1..255 are brought into that range, as a snapshot does.
CostSlice costSlice(const SampleView& left, const SampleView& right, int32_t y, int32_t radius,
                    int32_t minDisparity, int32_t maxDisparity);

}  // namespace stereoprobe::engine
