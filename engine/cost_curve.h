#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "engine/disparity.h"
#include "engine/sample_view.h"
#include "engine/snapshot.h"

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

// --- Readouts for any cost and aggregation (params' cost, census radius, radius, range,
// aggregation and penalties; the checks and subpixel flags play no part) ---

// The curves of the left pixel (X, Y): the raw cost C of params' cost, and with semi-global
// aggregation also the exact aggregated S of that pixel. Census codes are taken from the
// samples brought into -1..255, as a snapshot brings them. S walks each of the pixel's paths
// from the frame's edge: one pass along each ray, each step costing one window sum per d, so a
// pixel far from the edges of a large frame takes a while with a wide window (on 1282 x 1110,
// 160 disparities, 8 paths: about 0.1 s for census at radius 0, several for SAD at radius 4;
// run it off the window's thread). Both are empty when params are invalid; S is empty with
// the box and for a pixel outside the frame (C is defined there, S is not).
struct PixelCurves {
  std::vector<int32_t> cost;        // C(X, Y, d) for d = dmin..dmax
  std::vector<int32_t> aggregated;  // S(X, Y, d) for d = dmin..dmax, or empty
};
PixelCurves pixelCurves(const SampleView& left, const SampleView& right, int32_t x, int32_t y,
                        const MatchParams& params);

// The raw cost C of params' cost over row Y (box sums, SIMD, quick enough for the window's
// thread); as costSlice above, census included. Empty (count 0) when params are invalid.
CostSlice costSlice(const SampleView& left, const SampleView& right, int32_t y,
                    const MatchParams& params);

// The volume the winner is taken from along row Y of the snapshot, with each X's winner: C
// with the box (as above), S with semi-global aggregation. S needs both passes over the whole
// frame up to row Y (about half a map's time, no volume kept): run it on a worker, like
// computeDisparity, whose progress, stop and threads this takes. Errors: InvalidParams for
// invalid params (the reason of paramsProblem) or, with semi-global aggregation, a Y outside
// 1..height; Cancelled on a stop request.
std::variant<CostSlice, EngineError> costSlice(const StereoSnapshot& frames, int32_t y,
                                               const MatchParams& params,
                                               const ProgressCallback& progress,
                                               const std::atomic<bool>* stop, int32_t threads = 0);

}  // namespace stereoprobe::engine
