#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/census.h"
#include "engine/kernel.h"
#include "engine/snapshot.h"

namespace stereoprobe::engine::detail {

// One thread's running state of the box-sum matcher: the column sums V(x', d) of the window
// rows around the current row, moved one row up per step (the row entering adds its pixel
// costs, the row leaving takes its own away), then swept along X. Memory: the columns
// (width + 2r + 2 [+ range] columns of the padded disparity lanes, int16) and a few rows.
class RowSweeper {
 public:
  struct Setup {
    int32_t radius;
    int32_t minDisparity;
    int32_t count;          // disparities
    bool rightWinners;      // also sweep the left pixels outside 1..width that the right
                            // winners need
    bool rivals;            // best cost outside d* +- 1
    bool neighbours;        // C(d* -+ 1)
    bool slice;             // C of every pixel and lane into sliceCosts
    const CensusCodes* census = nullptr;  // the census cost over these codes (the rows of
                                          // `frames`); null: the SAD cost
  };

  // frames holds frame rows firstRow..firstRow + frames.height() - 1 (1-based) of a frame of
  // frameHeight rows: rows outside 1..frameHeight cost 768 a pixel.
  RowSweeper(const StereoSnapshot& frames, int32_t firstRow, int32_t frameHeight, const Setup& setup);

  // The column sums for row y from nothing (2r+1 row updates). `stopped` is asked between
  // the updates; when it says yes the start is abandoned (and returns false).
  bool startAt(int32_t y, const std::function<bool()>& stopped = {});
  // From row y - 1 to row y (two row updates).
  void stepTo(int32_t y);
  // From row y + 1 to row y (two row updates).
  void stepDownTo(int32_t y);
  // C(X, d) of the current row for every X in 1..width and stored lane, at
  // costs + (X - 1) * lanes() (see sweepCosts).
  template <typename T>
  void sweepCosts(T* costs) const {
    detail::sweepCosts(columnSums(), m_setup.radius, m_width, costs);
  }
  int32_t lanes() const { return m_lanes; }
  // With the census cost at radius 0: C(X, d) of row y straight from its codes, as
  // sweepCosts writes it, without moving the column sums.
  template <typename T>
  void censusCostsAt(int32_t y, T* costs) {
    detail::censusCosts(*rowPair(y, 0), m_width, m_setup.minDisparity, m_setup.count, m_lanes,
                        m_outsidePixel, costs);
  }
  // Row y's codes as censusCostsAt reads them, for a kernel that computes the costs itself.
  const RowPair& censusRow(int32_t y) { return *rowPair(y, 0); }
  int16_t outsidePixel() const { return m_outsidePixel; }
  // The sweep of the current row; results below, per left pixel X at X - 1.
  void sweep();

  int32_t width() const { return m_width; }
  int32_t winnerDisparity(int32_t x) const { return m_setup.minDisparity + m_winnerLane[x - 1]; }
  int32_t winnerCost(int32_t x) const { return m_winnerCost[x - 1]; }
  int32_t rivalCost(int32_t x) const { return m_rivalCost[x - 1]; }
  int32_t minusCost(int32_t x) const { return m_minusCost[x - 1]; }
  int32_t plusCost(int32_t x) const { return m_plusCost[x - 1]; }
  // The right-referenced winner of right pixel X' in 1..width.
  int32_t rightWinner(int32_t xr) const;
  // C(X, d) at (d - dmin) * width + X - 1 after sweep() with Setup::slice.
  std::vector<int32_t>& sliceCosts() { return m_slice; }

 private:
  const RowPair* rowPair(int32_t y, int which);
  ColumnSums columnSums() const {
    return {const_cast<int16_t*>(m_columns.data()), m_firstColumn, m_lanes, m_outsidePixel};
  }
  int16_t* reversedRow(int which, int32_t channel) {
    return m_reversed[which].data() + m_channelSize * channel + m_pad;
  }

  const StereoSnapshot& m_frames;
  int32_t m_firstRow;
  int32_t m_frameHeight;
  Setup m_setup;
  int32_t m_width;
  int16_t m_outsidePixel;    // e outside the frame: 768, or the census code's bits
  int32_t m_lanes;           // stored lanes per column
  int32_t m_firstX;          // the sweep's left pixels
  int32_t m_lastX;
  int32_t m_firstColumn;     // the stored columns
  int32_t m_columnCount;     // stored columns
  std::vector<int16_t> m_columns;
  int32_t m_pad;             // reversed right rows: readable from index -m_pad (dmin < 0)
  size_t m_channelSize;
  std::vector<int16_t> m_reversed[2];  // right rows, reversed and padded, for enter and leave
  RowPair m_rows[2];
  std::vector<int32_t> m_cost;
  std::vector<int32_t> m_winnerLane, m_winnerCost, m_rivalCost, m_minusCost, m_plusCost;
  std::vector<int32_t> m_rightKey;
  std::vector<int32_t> m_stage;  // a tile of pixels' costs on their way into m_slice
  std::vector<int32_t> m_slice;
};

}  // namespace stereoprobe::engine::detail
