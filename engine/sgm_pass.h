#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/census.h"
#include "engine/disparity.h"
#include "engine/row_sweeper.h"
#include "engine/sgm_kernel.h"
#include "engine/snapshot.h"

// One direction of the semi-global aggregation over the frame, row by row: the upward pass
// visits rows 1..H with the paths that come from the row below and the one from the left, the
// downward pass rows H..1 with the others. A pass keeps one row of L per vertical path, updated
// in place, and computes the cost rows it needs itself (the box-sum machinery, SAD or census).
// Its state between two rows can be saved and restored, so that a stretch of rows can be
// aggregated again from there (see sgm.cpp).
namespace stereoprobe::engine::detail {

// The sizes every pass of a run shares.
struct Geometry {
  int32_t width;
  int32_t height;
  int32_t count;      // disparities
  int32_t lanes;      // stored lanes of a pixel's block
  int32_t guard;
  int32_t verticals;  // vertical paths per pass: 1 or 3
  int64_t stride() const { return guard + lanes; }
  int64_t rowElements() const { return int64_t{width} * lanes; }
  int64_t pathRowElements() const { return (int64_t{width} + 1) * stride() + guard; }
};

// `bytes`: the width of S and of the arithmetic, 2 or 4.
Geometry geometryOf(const MatchParams& params, int32_t width, int32_t height, size_t bytes);

// What the passes of one run share: the inputs, the progress and the stop request.
template <typename T>
struct Run {
  Run(const StereoSnapshot& frames, const MatchParams& params, const CensusCodes* census,
      const Geometry& g, int64_t rowsTotal, const ProgressCallback& progress,
      const std::atomic<bool>* stop);

  bool stopRequested();
  // One row of the rows that make up the progress done. Serialised; a thread that finds
  // another one reporting skips its report rather than wait.
  void rowFinished();
  // A report skipped at the end is made up for, so that a finished map always reports 1.
  void finished();

  const StereoSnapshot& frames;
  const MatchParams& params;
  Penalties penalties;
  const CensusCodes* census;
  Geometry g;
  bool narrowRows;     // L kept in 8 bits (see PathRow::narrowRows)
  const ProgressCallback& progress;
  const std::atomic<bool>* stop;
  std::atomic<bool> cancelled{false};
  std::atomic<int64_t> rowsDone{0};
  int64_t rowsTotal;
  std::mutex progressMutex;
  int64_t rowsReported = 0;  // under progressMutex
};

// Where a pass's state between two rows is kept: each vertical path's row of L (its blocks as
// bytes, T or uint8_t elements) and their m, and the rows the pass had visited.
template <typename T>
struct PassState {
  uint8_t* rows[3];
  T* mins[3];
  int32_t* rowIndex;
};

// The bytes one PassState of a run takes (see passStateIn).
int64_t passStateBytes(const Geometry& g, bool narrowRows, size_t bytes);

// The PassState laid out in `memory`, which holds passStateBytes: everything it holds lies there.
template <typename T>
PassState<T> passStateIn(std::byte* memory, const Geometry& g, bool narrowRows);

template <typename T>
class Pass {
 public:
  Pass(Run<T>& run, bool upward);

  // Aggregates row y, which comes right after the pass's last row in its direction (the first
  // row of the pass for a fresh one, or the row after a restored state): L of every path, and
  // S of the pass's paths plus sumIn (when given) into sumOut or into the readout, or into
  // neither when both are null. False when stopped (while the box sums start, which takes
  // 2r + 1 row updates).
  bool aggregate(int32_t y, const T* sumIn, T* sumOut, const RowReadout<T>* readout);

  void save(const PassState<T>& state) const;
  void restore(const PassState<T>& state);

 private:
  void prepareCosts(int32_t y);

  Run<T>& m_run;
  bool m_upward;
  RowSweeper m_sweeper;
  int32_t m_sweptRow = 0;            // the row the box sums stand at; 0: none
  std::vector<T> m_cost;             // C of the current row, unless the kernel computes it
  const RowPair* m_census = nullptr; // ... from these codes
  std::vector<T> m_pixelSum;         // S of one pixel, for the kernel's readout
  // Blocks of L as bytes: T or uint8_t elements.
  std::vector<uint8_t> m_rows[3];    // each vertical path's L, updated in place
  std::vector<T> m_mins[3];          // ... and their m per block
  std::vector<uint8_t> m_horizontal[2];
  std::vector<uint8_t> m_zero;
  int32_t m_rowIndex = 0;            // rows aggregated since the pass began
};

}  // namespace stereoprobe::engine::detail
