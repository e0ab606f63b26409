/*
 * Runs one direction of the aggregation a row at a time and carries its state between rows. A Run
 * holds what the passes share: inputs, penalties, stop flag and progress count. For each row a
 * Pass brings its box sums to that row if it needs them, prepares the costs or points at the
 * census codes, then fills a PathRow for aggregateRow, which updates the stored L in place. Rows
 * must therefore come in the pass's own order, unless restore first puts back a state that save
 * wrote.
 */
#include "engine/sgm_pass.h"

#include <algorithm>
#include <cstring>

#include "engine/large_buffer.h"
#include "engine/sgm.h"

namespace stereoprobe::engine::detail {

namespace {

// The lanes the cost rows come in: the box-sum machinery's padding (a multiple of the int16
// vector, hence of the int32 one too).
int32_t storedLanes(int32_t count) {
  const int32_t vector = vectorLanes();
  // Rounds up to whole vectors: with 16 lanes, 160 disparities stay 160 and 161 become 176.
  return (count + vector - 1) / vector * vector;
}

// An element of a stored row of L: T, or a byte with narrow rows.
size_t elementBytes(bool narrowRows, size_t bytes) { return narrowRows ? 1 : bytes; }

}  // namespace

// Both disparity limits count, so -10 to 149 gives 160. With the horizontal path, a pass carries 3
// + 1 paths for Sgm8 and 1 + 1 otherwise; two opposite passes make 8 or 4.
Geometry geometryOf(const MatchParams& params, int32_t width, int32_t height, size_t bytes) {
  const int32_t count = params.maxDisparity - params.minDisparity + 1;
  return {width, height, count, storedLanes(count), sgmVectorLanes(int32_t(bytes)),
          params.aggregation == Aggregation::Sgm8 ? 3 : 1};
}

// The frames, params and progress callback are held by reference and must outlive the Run.
template <typename T>
Run<T>::Run(const StereoSnapshot& frames, const MatchParams& params, const CensusCodes* census,
            const Geometry& g, int64_t rowsTotal, const ProgressCallback& progress,
            const std::atomic<bool>* stop)
    : frames(frames), params(params), penalties(penaltiesOf(params)), census(census), g(g),
      narrowRows(sizeof(T) == 2 && sgmRowsFitIn8Bits(params)), progress(progress), stop(stop),
      rowsTotal(rowsTotal) {}

template <typename T>
bool Run<T>::stopRequested() {
  // Once set, cancelled stays set, so every later call returns true.
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) cancelled = true;
  return cancelled.load(std::memory_order_relaxed);
}

template <typename T>
void Run<T>::rowFinished() {
  const int64_t done = rowsDone.fetch_add(1) + 1;
  if (!progress) return;
  std::unique_lock lock(progressMutex, std::try_to_lock);
  // Threads can get here out of order; dropping a count no higher than the last reported keeps
  // progress from running backwards.
  if (!lock.owns_lock() || done <= rowsReported) return;
  rowsReported = done;
  progress(double(done) / double(rowsTotal));
}

template <typename T>
void Run<T>::finished() {
  // Reads rowsReported without the mutex, so no thread may still be in rowFinished.
  if (progress && rowsReported < rowsTotal) progress(1.0);
}

int64_t passStateBytes(const Geometry& g, bool narrowRows, size_t bytes) {
  const int64_t rows = g.pathRowElements() * int64_t(elementBytes(narrowRows, bytes));
  const int64_t mins = (int64_t{g.width} + 1) * int64_t(bytes);
  constexpr int64_t kAlign = 64;  // the row index, each row and each mins array start on a cache line
  // Each array is rounded up to 64 bytes: 1283 16-bit minima take 2566 bytes and occupy 2624.
  return kAlign + g.verticals * ((rows + kAlign - 1) / kAlign * kAlign + (mins + kAlign - 1) / kAlign * kAlign);
}

template <typename T>
PassState<T> passStateIn(std::byte* memory, const Geometry& g, bool narrowRows) {
  // The offsets must add up to what passStateBytes returns, so change both together. The
  // cache-line alignment holds only if memory itself starts on a 64-byte boundary.
  constexpr int64_t kAlign = 64;
  const int64_t rows = g.pathRowElements() * int64_t(elementBytes(narrowRows, sizeof(T)));
  const int64_t mins = (int64_t{g.width} + 1) * int64_t(sizeof(T));
  PassState<T> state{};
  state.rowIndex = reinterpret_cast<int32_t*>(memory);
  memory += kAlign;
  for (int32_t k = 0; k < g.verticals; ++k) {
    state.rows[k] = reinterpret_cast<uint8_t*>(memory);
    memory += (rows + kAlign - 1) / kAlign * kAlign;
    state.mins[k] = reinterpret_cast<T*>(memory);
    memory += (mins + kAlign - 1) / kAlign * kAlign;
  }
  return state;
}

template <typename T>
Pass<T>::Pass(Run<T>& run, bool upward)
    : m_run(run), m_upward(upward),
      m_sweeper(run.frames, 1, run.frames.height(),
                {run.params.radius, run.params.minDisparity, run.g.count, false, false, false,
                 false, run.census}) {
  const Geometry& g = run.g;
  const bool narrow = run.narrowRows;
  const T sentinel = sizeof(T) == 2 ? T(kSentinel16) : T(kSentinel32);
  // When the kernel derives C from the codes, m_cost stays empty; prepareCosts must pick its
  // branch by the same conditions.
  if (!(run.census != nullptr && run.params.radius == 0 && sizeof(T) == 2)) {
    m_cost.assign(size_t(g.rowElements()), 0);
  }
  m_pixelSum.assign(size_t(g.lanes), 0);
  const auto blocks = [&](std::vector<uint8_t>& bytes, int64_t elements, bool guards) {
    bytes = filledVector(size_t(elements) * elementBytes(narrow, sizeof(T)), uint8_t{0});
    if (narrow) {
      std::fill_n(bytes.data(), elements, guards ? kSentinel8 : uint8_t{0});
    } else {
      std::fill_n(reinterpret_cast<T*>(bytes.data()), elements, guards ? sentinel : T{0});
    }
  };
  for (int32_t k = 0; k < g.verticals; ++k) {
    blocks(m_rows[k], g.pathRowElements(), true);
    m_mins[k].assign(size_t(g.width) + 1, 0);
  }
  // One block with a guard on either side: stride already includes the leading one.
  for (auto& block : m_horizontal) blocks(block, g.stride() + g.guard, true);
  blocks(m_zero, g.stride() + g.guard, false);
}

template <typename T>
void Pass<T>::prepareCosts(int32_t y) {
  const Run<T>& run = m_run;
  if (run.census != nullptr && run.params.radius == 0) {
    if (sizeof(T) == 2) {
      m_census = &m_sweeper.censusRow(y);  // the kernel computes C itself
    } else {
      m_sweeper.censusCostsAt(y, m_cost.data());
    }
    return;
  }
  // Takes the costs from where the box sums stand, so aggregate must move the sweeper to y first.
  m_sweeper.sweepCosts(m_cost.data());
}

template <typename T>
bool Pass<T>::aggregate(int32_t y, const T* sumIn, T* sumOut, const RowReadout<T>* readout) {
  Run<T>& run = m_run;
  const bool boxSums = !(run.census != nullptr && run.params.radius == 0);
  if (boxSums) {
    // The test against 0 matters for a fresh upward pass: at y = 1 the previous row is also 0, and
    // without it the sums would step from a start that never happened.
    if (m_sweptRow != 0 && m_sweptRow == y - (m_upward ? 1 : -1)) {
      if (m_upward) {
        m_sweeper.stepTo(y);
      } else {
        m_sweeper.stepDownTo(y);
      }
    } else if (!m_sweeper.startAt(y, [&run] { return run.stopRequested(); })) {
      // Forgets the interrupted sums; L and m_rowIndex are still those of the previous row.
      m_sweptRow = 0;
      return false;
    }
    m_sweptRow = y;
  }
  prepareCosts(y);
  PathRow<T> row{};
  row.width = run.g.width;
  row.lanes = run.g.lanes;
  row.count = run.g.count;
  row.guard = run.g.guard;
  row.p1 = static_cast<T>(run.penalties.p1);
  row.p2 = static_cast<T>(run.penalties.p2);
  row.cost = m_census != nullptr ? nullptr : m_cost.data();
  row.census = m_census;
  row.minDisparity = run.params.minDisparity;
  row.outsideCost = static_cast<T>(m_sweeper.outsidePixel());
  row.step = m_upward ? 1 : -1;
  row.verticals = run.g.verticals;
  for (int32_t k = 0; k < run.g.verticals; ++k) {
    row.rows[k] = m_rows[k].data();
    row.mins[k] = m_mins[k].data();
  }
  // Places the rotating blocks: at width 4 going upward, row index 1 puts x = 0 in block (0 - 1)
  // mod 5 = 4. A wrong index would read another pixel's L.
  row.rowIndex = m_rowIndex;
  row.narrowRows = run.narrowRows;
  row.firstRow = m_rowIndex == 0;
  row.pixelSum = m_pixelSum.data();
  row.horizontal[0] = m_horizontal[0].data();
  row.horizontal[1] = m_horizontal[1].data();
  row.zero = m_zero.data();
  row.sumIn = sumIn;
  // A readout takes the place of sumOut even when the caller gives both.
  row.sumOut = readout != nullptr ? nullptr : sumOut;
  row.readout = readout;
  aggregateRow(row);
  ++m_rowIndex;
  return true;
}

// The horizontal blocks are left out because that path starts anew outside the frame on every row.
template <typename T>
void Pass<T>::save(const PassState<T>& state) const {
  for (int32_t k = 0; k < m_run.g.verticals; ++k) {
    std::memcpy(state.rows[k], m_rows[k].data(), m_rows[k].size());
    std::memcpy(state.mins[k], m_mins[k].data(), m_mins[k].size() * sizeof(T));
  }
  *state.rowIndex = m_rowIndex;
}

// The state must come from a pass with the same geometry, element width and direction, since sizes
// and block positions depend on them.
template <typename T>
void Pass<T>::restore(const PassState<T>& state) {
  for (int32_t k = 0; k < m_run.g.verticals; ++k) {
    std::memcpy(m_rows[k].data(), state.rows[k], m_rows[k].size());
    std::memcpy(m_mins[k].data(), state.mins[k], m_mins[k].size() * sizeof(T));
  }
  m_rowIndex = *state.rowIndex;
  m_sweptRow = 0;  // the box sums start again where the pass goes on
}

// The template bodies live in this source file, so other sources can link only against the two
// element types instantiated here.
template struct Run<uint16_t>;
template struct Run<uint32_t>;
template class Pass<uint16_t>;
template class Pass<uint32_t>;
template PassState<uint16_t> passStateIn<uint16_t>(std::byte*, const Geometry&, bool);
template PassState<uint32_t> passStateIn<uint32_t>(std::byte*, const Geometry&, bool);

}  // namespace stereoprobe::engine::detail
