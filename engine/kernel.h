#pragma once

#include <cstdint>
#include <vector>

// The two inner loops of the box-sum matcher, compiled once per SIMD target by Highway and
// chosen at run time (the scalar target is always compiled: no -march in the build). Plain
// arguments only, so the driver (plain C++) and the tests stay free of Highway.
//
// Layout: the disparities of one column x' sit side by side, lane i for d = dmin + i, padded
// to `lanes` (a multiple of the chosen target's int16 vector length); pad lanes hold
// kPadColumn and never win.
namespace stereoprobe::engine::detail {

inline constexpr int16_t kPadColumn = 16383;  // > 21 x 768: a pad lane's column sum beats no real one
// A lane index fits 10 bits (at most 1024 disparities, and every vector length divides 1024,
// so the padding stays within 1024 lanes); a cost, even a pad lane's 21 x 16383, fits 19 bits,
// so cost << 10 | lane fits an int32 and orders by cost, then lane.
inline constexpr int32_t kLaneBits = 10;

// Column sums V(x', d) = sum of the pixel costs e(x', y', d) over the 2r+1 window rows, int16
// (at most 21 x 768 = 16,128). A column x' lies at columns + (x' - firstColumn) * lanes.
struct ColumnSums {
  int16_t* columns;
  int32_t firstColumn;  // X of the first stored column (may be < 1: outside columns are constant)
  int32_t lanes;        // stored lanes per column, >= count, a multiple of vectorLanes()
  int16_t outsidePixel = 768;  // e of a pixel outside the frame: 768 for SAD, N for census
};

// One frame row of both frames for the update: left samples per channel at index X - 1; right
// samples per channel REVERSED, right pixel X at rightReversed[c][width - X], so that the lanes
// of one column read consecutive samples. The reversed rows must be readable (any value) from
// index minDisparity to width + minDisparity + lanes - 2.
// For the census cost the three arrays hold the code planes instead (bit patterns as int16),
// censusPlanes of them, and e is the number of differing bits (at most 48: int16).
struct RowPair {
  const int16_t* left[3];
  const int16_t* rightReversed[3];
  int32_t censusPlanes = 0;  // 0: samples, the SAD cost; 1..3: census code planes
};

// V(x', d) += e_enter(x', d) - e_leave(x', d) for every inside column x' in 1..width and every
// lane whose d keeps x' - d inside 1..width (other lanes hold (2r+1) x 768 and do not change).
// A null RowPair pointer means a row outside the frame (e = 768).
void updateColumns(const ColumnSums& sums, int32_t width, int32_t minDisparity, int32_t count,
                   const RowPair* enter, const RowPair* leave);

// What the sweep gives per left pixel X in 1..width, at index X - 1.
struct SweepOutput {
  int32_t* winnerLane;  // d* - dmin
  int32_t* winnerCost;  // C(d*)
  int32_t* rivalCost;   // best C outside d* +- 1 (kNoRival when none); null: not computed
  int32_t* minusCost;   // C(d* - 1), C(d* + 1) where they exist; null: not computed
  int32_t* plusCost;
  // Right-referenced winners as keys C << kLaneBits | lane: for every X in firstX..lastX and
  // lane i, the right pixel X' = X - dmin - i is at index (lastX - X) + i (length
  // lastX - firstX + lanes); null: not tracked. Must start above every key (INT32_MAX).
  int32_t* rightKey;
  // The slice readout: C(X, dmin + i) at slice[i * width + X - 1]; null: not written. Written
  // through `stage` (kSliceTile x count int32), a tile of pixels at a time, so that each write
  // fills a cache line (one pixel at a time, 2048 x 1024 misses on every write).
  int32_t* slice;
  int32_t* stage;
};

inline constexpr int32_t kSliceTile = 16;

// The running horizontal sum C(X, d) = sum of V(x', d) for x' in X-r..X+r, swept over
// X = firstX..lastX (left pixels outside 1..width only feed the right winners).
// `cost` is scratch of `lanes` int32.
void sweepRow(const ColumnSums& sums, int32_t radius, int32_t width, int32_t count,
              int32_t firstX, int32_t lastX, int32_t* cost, const SweepOutput& out);

// C(X, d) = sum of V(x', d) for x' in X-r..X+r for every X in 1..width and every stored lane,
// written to costs + (X - 1) * lanes as uint16 (saturated: pad lanes may exceed it; real ones
// must not) or as uint32. For the semi-global aggregation, which needs every cost of a row.
void sweepCosts(const ColumnSums& sums, int32_t radius, int32_t width, uint16_t* costs);
void sweepCosts(const ColumnSums& sums, int32_t radius, int32_t width, uint32_t* costs);

// The census cost at radius 0 for every X in 1..width and stored lane straight from one row
// (a pixel's cost is its own e; outsidePixel where x - d lies outside), written as sweepCosts
// writes it. Pad lanes hold outsidePixel or any e.
void censusCosts(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                 int32_t lanes, int16_t outsidePixel, uint16_t* costs);
void censusCosts(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                 int32_t lanes, int16_t outsidePixel, uint32_t* costs);

// Lanes of an int16 vector of the target chosen now: the stored lanes per column must be a
// multiple of it.
int32_t vectorLanes();

// The targets compiled into the engine that this machine can run (Highway's target bits, the
// scalar one included); tests pin each in turn with hwy::SetSupportedTargetsForTest.
std::vector<int64_t> compiledTargets();

}  // namespace stereoprobe::engine::detail
