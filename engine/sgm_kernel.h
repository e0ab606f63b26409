#pragma once

#include <cstdint>

#include "engine/kernel.h"

// The semi-global aggregation's inner loops, compiled once per SIMD target by Highway and
// chosen at run time, like the box-sum kernels (engine/kernel.h). Plain arguments only.
//
// For the path r and the pixel p:
//   L_r(p, d) = C(p, d) + min(L_r(p-r, d), L_r(p-r, d-1) + P1, L_r(p-r, d+1) + P1, m + P2) - m
// with m = min_k L_r(p-r, k), and L_r(p, d) = C(p, d) where p - r lies outside the frame.
//
// T is uint16_t or uint32_t, chosen per run (see sgmFitsIn16Bits). Exact, never saturating:
// 0 <= min(...) - m <= P2, so 0 <= L <= Cmax + P2, and S, the sum of L over P paths, is at most
// P (Cmax + P2). The 16-bit kernels run only when P (Cmax + P2) <= 65535; every sum they form
// then stays below 2^16: a guard or pad lane (kSentinel16 = 2^15) plus P1 (<= P2 <= 2^14) and
// m + P2 (<= 2 (Cmax + P2) <= 2^15). The 32-bit kernels: Cmax <= 338,688 (SAD at radius 10)
// and P2 <= 10^7, so S <= 8 x 10,338,688 < 2^27 and a guard (2^30) plus P1 < 2^31.
//
// Layout: the lanes of one pixel (lane i for d = dmin + i, `lanes` stored, `count` real, the
// rest pad) form a block; an L row is a run of blocks, each preceded by `guard` elements, plus
// a trailing guard: block b starts at row + b * stride + guard, stride = guard + lanes (which
// pixel lies in which block: PathRow::rows). Guards and pad lanes hold the sentinel, so
// L(d - 1) at the first lane and L(d + 1) at the last real lane never win the min. Costs and
// sums are plain rows, pixel X at (X - 1) * lanes.
namespace stereoprobe::engine::detail {

inline constexpr uint16_t kSentinel16 = 1u << 15;
inline constexpr uint8_t kSentinel8 = 255;
inline constexpr uint32_t kSentinel32 = 1u << 30;

template <typename T>
struct RowReadout;

// One row of the paths that one pass carries: the horizontal path (from the left when step is
// +1, visiting X = 1..width; from the right when -1) and `verticals` paths from the previous
// row: 1 (the vertical, 4-path aggregation) or 3 (the vertical and both diagonals, 8 paths),
// whose predecessors are the previous row's X, X - 1 and X + 1.
template <typename T>
struct PathRow {
  int32_t width;           // pixels
  int32_t lanes;           // stored lanes of a block, a multiple of vectorLanes<T>()
  int32_t count;           // real lanes
  int32_t guard;           // a multiple of the vector length, >= 1
  T p1;
  T p2;
  const T* cost;           // C of this row, or null: the census cost below
  // With a null cost (16 bits only): C(X, d) of the census cost at radius 0 straight from this
  // row's codes, computed pixel by pixel as the paths need it (a cost row of 1282 x 160 lanes
  // would leave the L1 and L2 caches between its writing and its reading): the differing bits
  // of the left code at X and the right code at X - d, or outsideCost where X - d lies outside.
  const RowPair* census;
  int32_t minDisparity;
  T outsideCost;
  int32_t step;            // +1 or -1
  int32_t verticals;       // 1 or 3
  // Each vertical path's L, one buffer updated in place: width + 1 blocks (with their guards)
  // plus a trailing guard. Path k's pixel X - 1 = x lies in block x, except for the path whose
  // predecessor lies behind in the sweep (X - step: kBehindPath), which on the pass's row r
  // lies in block (x - step r) mod (width + 1): the block this pixel writes is the one its
  // predecessor was read from, and the next pixel's predecessor is still there.
  // The blocks of L hold R elements: T, or uint8_t when narrowRows (see below).
  void* rows[3];
  T* mins[3];              // ... and each block's m, width + 1 per path, indexed alike
  int32_t rowIndex;        // r: rows of this pass before this one
  bool firstRow;           // no previous row: every vertical predecessor lies outside
  void* horizontal[2];     // two blocks (with their guards), taken in turn
  const void* zero;        // a block of zeros, guard and lanes: the predecessor outside the frame
  // L kept in 8 bits (the sums and m stay in T): only with 16-bit T and Cmax + 2 P2 <= 255,
  // so that L <= Cmax + P2 <= 255, and the guard and pad value 255 plus P1 is at least
  // m + P2 <= Cmax + 2 P2 for any m: a guard never wins the min, as kSentinel16 does not.
  // The arithmetic stays in 16 bits; only the stored rows are narrow, which halves them (a
  // 1282-pixel row of three paths over 160 lanes: 0.7 MB, within a core's L2 cache).
  bool narrowRows;
  const T* sumIn;          // null, or the other pass's sum of its paths for this row
  T* sumOut;               // null, or where this row's sum (plus sumIn) goes
  // Null, or the readout of this row's S (with sumIn), made pixel by pixel as the pixel's S
  // comes out, instead of writing it to sumOut (which is then null). X falls
  // pixel by pixel when step is -1; the right winners keep their smallest d either way.
  const RowReadout<T>* readout;
  T* pixelSum;             // `lanes` elements of scratch: the pixel's S for the readout, or
                           // where it goes when this row's S is not wanted (sumOut null)
};

// The vertical path (0: from X, 1: from X - 1, 2: from X + 1) whose predecessor lies behind the
// pixel in a sweep of the given step.
constexpr int32_t kBehindPath(int32_t step) { return step > 0 ? 1 : 2; }

void aggregateRow(const PathRow<uint16_t>& row);
void aggregateRow(const PathRow<uint32_t>& row);

// The winner readout of an aggregated row, for every pixel X in 1..width at X - 1: the first
// lane of the smallest S, S there, the best S outside winner -+ 1 (kNoRival when none; not
// written when rivalCost is null), S at winner -+ 1 (0 where that lane does not exist; not
// written when minusCost is null). With rightBest/rightLane, for every X and lane i, the right
// pixel X' = X - dmin - i at index (width - X) + i takes the smallest S and its first lane
// (arrays of width + lanes - 1, rightBest starting above every S, INT32_MAX).
template <typename T>
struct RowReadout {
  int32_t width;
  int32_t lanes;
  int32_t count;
  const T* sum;            // readRow: the row's S; the kernel's fused readout: unused
  int32_t* winnerLane;
  int32_t* winnerCost;
  int32_t* rivalCost;
  int32_t* rightBest;
  int32_t* rightLane;
  int32_t* minusCost;
  int32_t* plusCost;
};

void readRow(const RowReadout<uint16_t>& row);
void readRow(const RowReadout<uint32_t>& row);

// Lanes of a T vector of the target chosen now.
int32_t sgmVectorLanes(int32_t bytes);

}  // namespace stereoprobe::engine::detail
