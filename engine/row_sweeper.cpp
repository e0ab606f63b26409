/*
 * Keeps, for one current row, the costs of its 2r + 1 window rows summed per column and disparity
 * lane, and turns them into winners per pixel. startAt builds these sums, stepTo and stepDownTo
 * move them by one row, and sweep reads them into the result arrays, so a start must come before
 * any step or sweep, and the results belong to the row last swept. rowPair feeds the updates with
 * left rows and mirrored right rows, taken from the frames or from the census codes.
 */
#include "engine/row_sweeper.h"

#include <algorithm>
#include <limits>

#include "engine/large_buffer.h"

namespace stereoprobe::engine::detail {

RowSweeper::RowSweeper(const StereoSnapshot& frames, int32_t firstRow, int32_t frameHeight,
                       const Setup& setup)
    : m_frames(frames), m_firstRow(firstRow), m_frameHeight(frameHeight), m_setup(setup),
      m_width(frames.width()),
      m_outsidePixel(static_cast<int16_t>(setup.census != nullptr ? setup.census->bits() : 768)) {
  const int32_t vector = vectorLanes();
  // Rounded up to whole vectors: 13 disparities with 8 lanes a vector give (13 + 7) / 8 * 8 = 16.
  m_lanes = (setup.count + vector - 1) / vector * vector;
  const int32_t maxDisparity = setup.minDisparity + setup.count - 1;
  // Right pixel X' pairs with left pixels X' + d, which may lie outside the frame: width 10 with
  // disparities -2..2 sweeps X from -1 to 12.
  m_firstX = setup.rightWinners ? std::min(1, 1 + setup.minDisparity) : 1;
  m_lastX = setup.rightWinners ? std::max(m_width, m_width + maxDisparity) : m_width;
  m_firstColumn = m_firstX - setup.radius - 1;
  const int32_t columnCount = m_lastX + setup.radius - m_firstColumn + 1;

  // Filled by startAt: the census cost at radius 0 never uses them.
  m_columnCount = columnCount;

  // The three channels of a reversed right row lie one after another in one buffer.
  m_pad = std::max(0, -setup.minDisparity);
  // Right pixel X - d lies at reversed index width - X + d, so rising lanes are rising addresses.
  // A negative minimum disparity reaches below index 0, into m_pad; a positive one and the pad
  // lanes reach past the width.
  m_channelSize = size_t(m_pad) + m_width + std::max(0, setup.minDisparity) + m_lanes;
  for (int which = 0; which < 2; ++which) {
    // Sized once, because m_rows keeps pointers into it.
    m_reversed[which].assign(m_channelSize * 3, 0);
    for (int32_t c = 0; c < 3; ++c) {
      m_rows[which].rightReversed[c] = reversedRow(which, c);
    }
  }

  m_cost.assign(size_t(m_lanes), 0);
  m_winnerLane.assign(size_t(m_width), 0);
  m_winnerCost.assign(size_t(m_width), 0);
  if (setup.rivals) m_rivalCost.assign(size_t(m_width), 0);
  if (setup.neighbours) {
    m_minusCost.assign(size_t(m_width), 0);
    m_plusCost.assign(size_t(m_width), 0);
  }
  if (setup.rightWinners) {
    m_rightKey.assign(size_t(m_lastX - m_firstX + m_lanes), 0);
  }
  if (setup.slice) {
    m_stage.assign(size_t(kSliceTile) * setup.count, 0);
    m_slice.assign(size_t(m_width) * setup.count, 0);
  }
}

// Null stands for a row outside the frame; a row inside it must be among those m_frames holds. The
// next call with the same `which` overwrites the pair, so the entering row uses 0 and the leaving
// row 1.
const RowPair* RowSweeper::rowPair(int32_t y, int which) {
  if (y < 1 || y > m_frameHeight) return nullptr;
  const int32_t stored = y - m_firstRow;
  RowPair& pair = m_rows[which];
  const CensusCodes* census = m_setup.census;
  if (census != nullptr) {
    // Code planes travel as int16 bit patterns: the kernel only compares and counts bits.
    pair.censusPlanes = census->planes();
    for (int32_t k = 0; k < census->planes(); ++k) {
      pair.left[k] = reinterpret_cast<const int16_t*>(
          census->row(StereoSnapshot::Frame::Left, k, stored));
      const auto* right = reinterpret_cast<const int16_t*>(
          census->row(StereoSnapshot::Frame::Right, k, stored));
      std::reverse_copy(right, right + m_width, reversedRow(which, k));
    }
    // The kernels broadcast three left values whatever the planes: unused ones read plane 0.
    for (int32_t k = census->planes(); k < 3; ++k) pair.left[k] = pair.left[0];
    return &pair;
  }
  for (int32_t c = 0; c < 3; ++c) {
    pair.left[c] = m_frames.row(StereoSnapshot::Frame::Left, c, stored);
    const int16_t* right = m_frames.row(StereoSnapshot::Frame::Right, c, stored);
    std::reverse_copy(right, right + m_width, reversedRow(which, c));
  }
  return &pair;
}

// The sums are int16, so (2r + 1) * m_outsidePixel must stay within 32767: at 768 a pixel, radius
// 20 gives 31488 and radius 21 would overflow. After a stop the sums are incomplete, and only
// another startAt makes them usable.
bool RowSweeper::startAt(int32_t y, const std::function<bool()>& stopped) {
  // Every row outside: each real lane sums 2r+1 pixels of 768. Pad lanes never win.
  const auto outsideColumn = static_cast<int16_t>((2 * m_setup.radius + 1) * m_outsidePixel);
  if (m_columns.empty()) m_columns = filledVector(size_t(m_columnCount) * m_lanes, int16_t{0});
  for (auto column = m_columns.begin(); column != m_columns.end(); column += m_lanes) {
    std::fill_n(column, m_setup.count, outsideColumn);
    std::fill(column + m_setup.count, column + m_lanes, kPadColumn);
  }
  const ColumnSums sums = columnSums();
  for (int32_t row = y - m_setup.radius; row <= y + m_setup.radius; ++row) {
    if (stopped && stopped()) return false;
    // With no leaving row, an outside row's cost is taken away, so the sums still cover 2r + 1
    // rows.
    updateColumns(sums, m_width, m_setup.minDisparity, m_setup.count, rowPair(row, 0), nullptr);
  }
  return true;
}

void RowSweeper::stepTo(int32_t y) {
  // With r = 2, moving from row 9 to 10 adds row 12 and removes row 7.
  updateColumns(columnSums(), m_width, m_setup.minDisparity, m_setup.count,
                rowPair(y + m_setup.radius, 0), rowPair(y - m_setup.radius - 1, 1));
}

void RowSweeper::stepDownTo(int32_t y) {
  updateColumns(columnSums(), m_width, m_setup.minDisparity, m_setup.count,
                rowPair(y - m_setup.radius, 0), rowPair(y + m_setup.radius + 1, 1));
}

void RowSweeper::sweep() {
  if (m_setup.rightWinners) {
    // Reset for each sweep, so that no key of the previous row survives.
    std::fill(m_rightKey.begin(), m_rightKey.end(), std::numeric_limits<int32_t>::max());
  }
  const SweepOutput out{m_winnerLane.data(),
                        m_winnerCost.data(),
                        m_setup.rivals ? m_rivalCost.data() : nullptr,
                        m_setup.neighbours ? m_minusCost.data() : nullptr,
                        m_setup.neighbours ? m_plusCost.data() : nullptr,
                        m_setup.rightWinners ? m_rightKey.data() : nullptr,
                        m_setup.slice ? m_slice.data() : nullptr,
                        m_setup.slice ? m_stage.data() : nullptr};
  sweepRow(columnSums(), m_setup.radius, m_width, m_setup.count, m_firstX, m_lastX, m_cost.data(), out);
}

int32_t RowSweeper::rightWinner(int32_t xr) const {
  // Left pixel X in lane i has slot m_lastX - X + i, the same for every pair that meets one right
  // pixel. With m_lastX 13 and minimum disparity 0, X = 4 at d = 0 and X = 6 at d = 2 both give
  // slot 9, right pixel 4.
  const int32_t key = m_rightKey[size_t(m_lastX - xr - m_setup.minDisparity)];
  // The low kLaneBits of a key hold the lane.
  return m_setup.minDisparity + (key & ((1 << kLaneBits) - 1));
}

}  // namespace stereoprobe::engine::detail
