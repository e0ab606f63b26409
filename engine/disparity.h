#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/sample_view.h"
#include "engine/snapshot.h"

namespace stereoprobe::engine {

// Frame coordinates as everywhere in the tool: X from 1 at the left, Y from 1 at the BOTTOM row.
// Every per-pixel array below is row-major with the bottom row first: pixel (X, Y) lies at
// (Y - 1) * width + (X - 1). That is also the order of the rows in a PFM file.
//
// The rule, for the left pixel (x, y) and the integer disparity d:
// - C(x, y, d), the cost, over the (2r+1)^2 window around (x, y) and the one around (x - d, y):
//   SAD (the default): the comparison table's centre cell for the left aim (x, y), the right
//   aim (x - d, y) and the radius r: |dB| + |dG| + |dR| per window pixel, or 768 for a window
//   pixel whose left or right position lies outside the frame.
//   Census (see engine/census.h): the number of differing bits between the census codes of
//   the left pixel (u, v) and the right pixel (u - d, v), per window pixel, or N (the bits of a
//   code) for a window pixel whose left or right position lies outside the frame.
// - Aggregation: none (box: the window sum above is all), or semi-global over 4 or 8 paths
//   (see engine/sgm.h), which gives S(x, y, d); the rules below then read S instead of C.
// - d* is the d with the smallest C, ties to the smallest d.
// - Uniqueness P: no estimate when some d with |d - d*| > 1 has 100 C(d) <= (100 + P) C(d*):
//   a rival as good as the winner is never unique, not even where every cost is 0.
// - Left-right check T: the right winner of the right pixel x' is the d with the smallest
//   C(x' + d, y, d), ties to the smallest d (with the box, x' + d may lie outside the frame: C
//   is defined there; with semi-global aggregation only the d that keep x' + d inside count).
//   The estimate stays when x - d* is inside the frame and |d* - rightWinner(x - d*)| <= T.
// - Subpixel: where dmin < d* < dmax and c- - 2 c0 + c+ > 0, the estimate is
//   d* + (c- - c+) / (2 (c- - 2 c0 + c+)), in double, stored as float; elsewhere d*.
// - In this order: winner, uniqueness, left-right check, subpixel.

inline constexpr int32_t kMaxAbsDisparity = 2047;  // |dmin|, |dmax| at most this
inline constexpr int32_t kMaxDisparityCount = 1024;  // dmax - dmin + 1 at most this
// An estimate that is missing (refused by a check, or never made). A PFM stores it as is.
inline constexpr float kNoEstimate = std::numeric_limits<float>::infinity();

enum class CostKind { Sad, Census };
enum class Aggregation { Box, Sgm4, Sgm8 };

inline constexpr int32_t kMaxPenalty = 10'000'000;  // P1, P2 at most this: S stays in int32

struct MatchParams {
  int32_t radius = 4;         // window of (2r+1)^2 pixels, r in 0..10
  int32_t minDisparity = 0;   // dmin
  int32_t maxDisparity = 63;  // dmax >= dmin
  std::optional<int32_t> uniquenessPercent = std::nullopt;  // P in 0..100; absent: no uniqueness test
  std::optional<int32_t> leftRightTolerance = std::nullopt;  // T >= 0 pixels; absent: no left-right check
  bool subpixel = false;
  CostKind cost = CostKind::Sad;
  int32_t censusRadius = 2;   // census codes over (2c+1)^2 neighbourhoods, c in 1..3; census only
  Aggregation aggregation = Aggregation::Box;
  std::optional<int32_t> p1 = std::nullopt;  // semi-global penalties, 0 <= P1 <= P2 <= kMaxPenalty;
  std::optional<int32_t> p2 = std::nullopt;  // absent: defaultPenalties (read by SGM only)

  // Field by field: an absent penalty differs from the same default given.
  friend bool operator==(const MatchParams&, const MatchParams&) = default;
};

struct Penalties {
  int32_t p1 = 0;  // for a step of one disparity between neighbours along a path
  int32_t p2 = 0;  // for any larger step
};

// The penalties an SGM run uses when none are given. They are scaled with the window's pixel
// count A = (2r+1)^2, so that a penalty keeps its weight against a cost that grows with the
// window: SAD P1 = 16 A, P2 = 128 A; census P1 = N A / 3, P2 = 8 N A / 3 (N the code's bits;
// rounded down). Chosen on the scene generator's pairs (slanted ground, plain road, repeated
// stripes, occlusions), where they sit on the plateau of the best bad-2 scores for radius 0..4.
Penalties defaultPenalties(CostKind cost, int32_t radius, int32_t censusRadius);

// The penalties of params: given ones, or the defaults for what is missing.
Penalties penaltiesOf(const MatchParams& params);

// The number of paths of an aggregation: 0 for the box, 4 or 8.
int32_t pathCount(Aggregation aggregation);

// What the window and the tools may ask for besides the map.
struct Extras {
  bool winnerCosts = false;  // C(x, y, d*) per pixel
  bool peakRatios = false;   // best cost outside d* +- 1 divided by C(d*) per pixel
  bool rightWinners = false; // the right-referenced integer winner per right pixel
  bool winners = false;      // d* per pixel: the integer winner, refused or not
  bool rivalCosts = false;   // the best cost outside d* +- 1 per pixel
  bool neighbourCosts = false;  // C(d* - 1) and C(d* + 1) per pixel
  bool curvatures = false;      // C(d* - 1) + C(d* + 1) - 2 C(d*) per pixel (see curvature below)
};

struct DisparityResult {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> disparity;       // per pixel; kNoEstimate where there is none
  std::vector<int32_t> winnerCost;    // empty unless asked for; every pixel, refused or not
  std::vector<float> peakRatio;       // empty unless asked for; every pixel, refused or not;
                                      // +inf when C(d*) = 0 and the best rival is > 0, 1 when
                                      // both are 0, NaN when no d lies outside d* +- 1
  std::vector<int32_t> rightWinner;   // empty unless asked for; per right pixel X'
  std::vector<int32_t> winner;        // empty unless asked for; d* per pixel, refused or not
                                      // (what the checks and the subpixel rule started from)
  std::vector<int32_t> rivalCost;     // empty unless asked for; every pixel: the smallest cost
                                      // outside d* +- 1, detail::kNoRival (INT32_MAX) when no
                                      // d lies there
  std::vector<int32_t> minusCost;     // empty unless asked for; every pixel: C(d* - 1), 0 when
                                      // d* is the range's first disparity
  std::vector<int32_t> plusCost;      // the same for C(d* + 1), 0 when d* is the last
  std::vector<int32_t> curvature;     // empty unless asked for; every pixel: C(d* - 1) + C(d* + 1)
                                      // - 2 C(d*), a neighbour outside the range replaced by the
                                      // other one, 0 over a range of one disparity. What the
                                      // curvature confidence reads, in one array instead of
                                      // three (winner, minusCost, plusCost)
};

enum class EngineStatus { Done, Cancelled, InvalidParams };
struct EngineError {
  EngineStatus status = EngineStatus::InvalidParams;
  std::string reason;  // one line a user can act on
};

using Outcome = std::variant<DisparityResult, EngineError>;

// Called from the computing threads, serialised, with the fraction done in 0..1: rising from
// call to call, at most once a row, and 1 last when the map is finished. It may set the stop
// flag; the computation then ends soon after with Cancelled. Keep it short: a thread that
// finds another one reporting skips its report rather than wait.
using ProgressCallback = std::function<void(double fraction)>;

// nullopt when the parameters are valid; otherwise one line saying what is wrong, e.g.
// "radius 11 is outside 0..10".
std::optional<std::string> paramsProblem(const MatchParams& params);

// The map of the rule above over the whole snapshot. Invalid params give
// EngineError{InvalidParams, paramsProblem(params)}; a stop request gives
// EngineError{Cancelled}. The flag is read before every row and between the row updates that
// start a run of rows: at most one row's work apart (measured at 2048 pixels and 1024
// disparities, radius 10: about 2 ms with AVX2 or AVX-512, 3 to 4 ms with SSE4 or SSSE3, 12 ms
// on the scalar fallback that only a pre-2006 x86-64 would take).
// threads: 0 = every core the process may run on (its affinity mask). progress may be empty;
// stop may be null. A 0 x 0 snapshot gives an empty result. Exceptions (std::bad_alloc) pass
// through to the caller.
Outcome computeDisparity(const StereoSnapshot& frames, const MatchParams& params,
                         const Extras& extras, const ProgressCallback& progress,
                         const std::atomic<bool>* stop, int32_t threads = 0);

}  // namespace stereoprobe::engine
