#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/disparity.h"
#include "engine/snapshot.h"

// Is the pair rectified? Matching along rows assumes that a point lies on the same row in both
// frames. The check looks at a sparse grid of well-textured left pixels and searches each one's
// best match over the disparities AND over a few rows up and down, then reports how far off
// the rows are.
namespace stereoprobe::engine {

// A left pixel is well-textured when the peak ratio of its cost curve (the best cost away from
// the winner d* +- 1 over C(d*)) is at least this: its winner beats every rival by half again.
// On texture-less or repeated parts the ratio stays near 1 and their matches say nothing about
// the rows. The curve is taken on the row pair of the best offset found, which for a rectified
// pair is the plain rule's own curve.
inline constexpr float kWellTexturedPeakRatio = 1.5f;
inline constexpr int32_t kMaxVerticalOffset = 16;  // rows; k at most this

struct RectificationParams {
  int32_t radius = 4;             // window of (2r+1)^2 pixels, 0..10
  int32_t minDisparity = 0;       // the range searched, with MatchParams' limits
  int32_t maxDisparity = 63;
  int32_t maxVerticalOffset = 4;  // k: offsets dy = -k..k rows are searched; 0..16
  int32_t gridStep = 16;          // the grid: X and Y multiples of this (1-based); >= 1
};

// One grid pixel that was well-textured, with its best match.
struct RectificationPoint {
  int32_t x = 0;          // frame coordinates: X from 1 at the left, Y from 1 at the bottom
  int32_t y = 0;
  int32_t disparity = 0;  // d of the best match
  int32_t dy = 0;         // rows: the best right window is at (X - d, Y + dy)
  float peakRatio = 0;    // along d at that dy
};

struct RectificationReport {
  int32_t gridPixels = 0;                  // grid pixels looked at
  std::vector<RectificationPoint> points;  // the well-textured ones, bottom grid row first
  double dyMedian = 0;                     // rows; the mean of the middle two for an even count
  double dyMeanAbs = 0;                    // rows: mean |dy|
  double dyAtLeastOnePercent = 0;          // percent of the points with |dy| >= 1
  // Each figure is NaN when no grid pixel was well-textured.
};

using RectificationOutcome = std::variant<RectificationReport, EngineError>;

// The figures of the given points (kept as they are, in their order) over a grid of
// gridPixels.
RectificationReport rectificationFigures(std::vector<RectificationPoint> points, int32_t gridPixels);

// nullopt when valid, else one line saying what is wrong.
std::optional<std::string> rectificationParamsProblem(const RectificationParams& params);

// The cost of the left pixel (x, y) against the right pixel (x - d, y + dy) is the comparison
// table's: over the (2r+1)^2 window, |dB| + |dG| + |dR|, 768 for a window pixel whose left or
// right position lies outside the frame. The best (d, dy) is the least cost; ties go to the
// smaller |dy|, then to the negative dy, then to the smaller d.
// The stop flag is read before each offset of each grid pixel: at most one offset's costs
// apart (1024 disparities at radius 10: 441 x 1024 window pixel differences, about 0.3 ms at
// the 1.5 billion a second measured on the project's 2-core machine). A 1282 x 1110 pair with
// 160 disparities, radius 4 and k = 4 takes about 0.4 s on one core.
// progress: the fraction of grid pixels done, as computeDisparity reports it. threads: 0 =
// every core the process may run on.
RectificationOutcome checkRectification(const StereoSnapshot& frames, const RectificationParams& params,
                                        const ProgressCallback& progress, const std::atomic<bool>* stop,
                                        int32_t threads = 0);

// The plain verdict the figures support: the rows are off by round(|median|), 0 meaning
// rectified; nullopt when no grid pixel was well-textured (nothing can be said).
std::optional<int32_t> rowsOff(const RectificationReport& report);

}  // namespace stereoprobe::engine
