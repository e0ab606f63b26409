#include "engine/sgm.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/census.h"
#include "engine/decision.h"
#include "engine/large_buffer.h"
#include "engine/row_sweeper.h"
#include "engine/sgm_kernel.h"
#include "engine/threads.h"

namespace stereoprobe::engine::detail {

int64_t largestCost(const MatchParams& params) {
  const int64_t side = 2 * int64_t{params.radius} + 1;
  const int64_t pixel = params.cost == CostKind::Census
                            ? (2 * int64_t{params.censusRadius} + 1) * (2 * params.censusRadius + 1) - 1
                            : 768;
  return side * side * pixel;
}

bool sgmFitsIn16Bits(const MatchParams& params) {
  return int64_t{pathCount(params.aggregation)} * (largestCost(params) + penaltiesOf(params).p2) <=
         65535;
}

bool sgmRowsFitIn8Bits(const MatchParams& params) {
  return sgmFitsIn16Bits(params) && largestCost(params) + 2 * int64_t{penaltiesOf(params).p2} <= 255;
}

namespace {

// The lanes the cost rows come in: the box-sum machinery's padding (a multiple of the int16
// vector, hence of the int32 one too).
int32_t storedLanes(int32_t count) {
  const int32_t vector = vectorLanes();
  return (count + vector - 1) / vector * vector;
}

struct Geometry {
  int32_t width;
  int32_t height;
  int32_t count;
  int32_t lanes;
  int32_t guard;
  int32_t verticals;  // vertical paths per pass: 1 or 3
  int64_t stride() const { return guard + lanes; }
  int64_t rowElements() const { return int64_t{width} * lanes; }
  int64_t pathRowElements() const { return (int64_t{width} + 1) * stride() + guard; }
};

Geometry geometryOf(const MatchParams& params, int32_t width, int32_t height, size_t bytes) {
  const int32_t count = params.maxDisparity - params.minDisparity + 1;
  return {width, height, count, storedLanes(count), sgmVectorLanes(int32_t(bytes)),
          params.aggregation == Aggregation::Sgm8 ? 3 : 1};
}

int64_t passBytes(const Geometry& g, const MatchParams& params, size_t bytes) {
  // The path rows may be 8-bit (sgmRowsFitIn8Bits); counted at full width, an upper bound.
  const int64_t rows = 2 /* cost, own sum */ * g.rowElements() +
                       g.verticals * g.pathRowElements() + 4 * (g.stride() + g.guard);
  const int64_t columns = (int64_t{g.width} + 2 * params.radius + 2) * g.lanes * 2;
  return rows * int64_t(bytes) + columns + 16 * int64_t{g.width} * 4;
}

std::string mebibytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

// Shared by the passes of one run. T is the width of S and of the arithmetic; L may be stored
// narrower (see PathRow::narrowRows).
template <typename T>
struct Run {
  const StereoSnapshot& frames;
  const MatchParams& params;
  Penalties penalties;
  const CensusCodes* census;
  Geometry g;
  int32_t firstWanted;  // rows whose S is wanted: stored by the first pass to reach them and
  int32_t lastWanted;   // handed to `sink` by the second
  LargeBuffer<T> store;
  std::unique_ptr<std::atomic<uint8_t>[]> claimed;
  std::unique_ptr<std::atomic<uint8_t>[]> ready;
  // Row y's S, from the pass that completed it (0 upward, 1 downward): each pass may keep its
  // own readout arrays. Either the whole row of S (sink), or its readout made by the kernel
  // pixel by pixel: `readout` gives the arrays to fill, `decided` is called once they are.
  std::function<void(int32_t pass, int32_t y, const T* sum)> sink;
  std::function<const RowReadout<T>*(int32_t pass, int32_t y)> readout;
  std::function<void(int32_t pass, int32_t y)> decided;
  const ProgressCallback& progress;
  const std::atomic<bool>* stop;
  std::atomic<bool> cancelled{false};
  std::atomic<int64_t> rowsDone{0};
  int64_t rowsTotal = 0;
  std::mutex progressMutex;
  int64_t rowsReported = 0;  // under progressMutex

  Run(const StereoSnapshot& frames, const MatchParams& params, const CensusCodes* census,
      const Geometry& g, int32_t firstWanted, int32_t lastWanted, const ProgressCallback& progress,
      const std::atomic<bool>* stop)
      : frames(frames), params(params), penalties(penaltiesOf(params)), census(census), g(g),
        firstWanted(firstWanted), lastWanted(lastWanted),
        store(size_t(lastWanted - firstWanted + 1) * size_t(g.rowElements())),
        claimed(new std::atomic<uint8_t>[size_t(g.height) + 1]()),
        ready(new std::atomic<uint8_t>[size_t(g.height) + 1]()), progress(progress), stop(stop),
        rowsTotal(int64_t{lastWanted} + (int64_t{g.height} - firstWanted + 1)) {}

  bool stopRequested() {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) cancelled = true;
    return cancelled.load(std::memory_order_relaxed);
  }

  T* storedRow(int32_t y) { return store.data() + size_t(y - firstWanted) * size_t(g.rowElements()); }

  // Serialised; a thread that finds another one reporting skips its report rather than wait.
  void rowFinished() {
    const int64_t done = rowsDone.fetch_add(1) + 1;
    if (!progress) return;
    std::unique_lock lock(progressMutex, std::try_to_lock);
    if (!lock.owns_lock() || done <= rowsReported) return;
    rowsReported = done;
    progress(double(done) / double(rowsTotal));
  }

  void finished() {
    if (progress && rowsReported < rowsTotal) progress(1.0);
  }
};

// One pass: its cost row (none when the kernel computes the census cost itself), one row of L
// per path, and a sum row for the rows it completes when they go to a sink.
template <typename T>
class Pass {
 public:
  Pass(Run<T>& run, bool upward)
      : m_run(run), m_upward(upward),
        m_sweeper(run.frames, 1, run.frames.height(),
                  {run.params.radius, run.params.minDisparity, run.g.count, false, false, false,
                   false, run.census}) {
    const Geometry& g = run.g;
    const T sentinel = sizeof(T) == 2 ? T(kSentinel16) : T(kSentinel32);
    if (!(run.census != nullptr && run.params.radius == 0 && sizeof(T) == 2)) {
      m_cost.assign(size_t(g.rowElements()), 0);
    }
    m_pixelSum.assign(size_t(g.lanes), 0);
    if (!run.readout) m_sum.assign(size_t(g.rowElements()), 0);
    m_narrow = sizeof(T) == 2 && sgmRowsFitIn8Bits(run.params);
    const auto blocks = [&](std::vector<uint8_t>& bytes, int64_t elements, bool guards) {
      bytes = filledVector(size_t(elements) * (m_narrow ? 1 : sizeof(T)), uint8_t{0});
      if (m_narrow) {
        std::fill_n(bytes.data(), elements, guards ? kSentinel8 : uint8_t{0});
      } else {
        std::fill_n(reinterpret_cast<T*>(bytes.data()), elements, guards ? sentinel : T{0});
      }
    };
    for (int32_t k = 0; k < g.verticals; ++k) {
      blocks(m_rows[k], g.pathRowElements(), true);
      m_mins[k].assign(size_t(g.width) + 1, 0);
    }
    for (auto& block : m_horizontal) blocks(block, g.stride() + g.guard, true);
    blocks(m_zero, g.stride() + g.guard, false);
  }

  // False when stopped.
  bool run() {
    Run<T>& run = m_run;
    const int32_t height = run.g.height;
    const int32_t first = m_upward ? 1 : height;
    const int32_t last = m_upward ? run.lastWanted : run.firstWanted;
    const int32_t step = m_upward ? 1 : -1;
    const bool direct = run.census != nullptr && run.params.radius == 0;
    const bool fused = direct && sizeof(T) == 2;  // the kernel computes C itself
    for (int32_t y = first; y != last + step; y += step) {
      if (run.stopRequested()) return false;
      if (direct) {
        if (fused) {
          m_census = &m_sweeper.censusRow(y);
        } else {
          m_sweeper.censusCostsAt(y, m_cost.data());
        }
      } else if (y == first) {
        if (!m_sweeper.startAt(y, [&run] { return run.stopRequested(); })) return false;
      } else if (m_upward) {
        m_sweeper.stepTo(y);
      } else {
        m_sweeper.stepDownTo(y);
      }
      if (!direct) m_sweeper.sweepCosts(m_cost.data());
      if (!aggregate(y, y == first)) return false;
      run.rowFinished();
    }
    return true;
  }

 private:
  bool aggregate(int32_t y, bool firstRow) {
    Run<T>& run = m_run;
    const bool wanted = y >= run.firstWanted && y <= run.lastWanted;
    bool second = false;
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
    row.rowIndex = m_rowIndex;
    row.narrowRows = m_narrow;
    row.firstRow = firstRow;
    row.pixelSum = m_pixelSum.data();
    row.horizontal[0] = m_horizontal[0].data();
    row.horizontal[1] = m_horizontal[1].data();
    row.zero = m_zero.data();
    if (wanted) {
      if (!run.claimed[size_t(y)].exchange(1)) {
        row.sumOut = run.storedRow(y);
        row.streamSum = true;
      } else {
        // The other pass claimed the row first: it is storing its sum there now, or did.
        while (run.ready[size_t(y)].load(std::memory_order_acquire) == 0) {
          if (run.stopRequested()) return false;
          std::this_thread::yield();
        }
        row.sumIn = run.storedRow(y);
        if (run.readout) {
          row.readout = run.readout(m_upward ? 0 : 1, y);
        } else {
          row.sumOut = m_sum.data();
        }
        second = true;
      }
    }
    aggregateRow(row);
    ++m_rowIndex;
    if (wanted && !second) run.ready[size_t(y)].store(1, std::memory_order_release);
    if (second && run.readout) run.decided(m_upward ? 0 : 1, y);
    if (second && !run.readout) run.sink(m_upward ? 0 : 1, y, m_sum.data());
    return true;
  }

  Run<T>& m_run;
  bool m_upward;
  RowSweeper m_sweeper;
  std::vector<T> m_cost;             // C of the current row, unless the kernel computes it
  const RowPair* m_census = nullptr; // ... from these codes
  std::vector<T> m_sum;              // S of a row this pass decides, for the sink
  std::vector<T> m_pixelSum;         // S of one pixel, for the kernel's readout
  bool m_narrow = false;             // L in 8 bits (see PathRow::narrowRows)
  // Blocks of L as bytes: T or uint8_t elements.
  std::vector<uint8_t> m_rows[3];    // each vertical path's L, updated in place
  std::vector<T> m_mins[3];          // ... and their m per block
  std::vector<uint8_t> m_horizontal[2];
  std::vector<uint8_t> m_zero;
  int32_t m_rowIndex = 0;            // rows aggregated so far
};

// Both passes, on two threads or one after the other. False when stopped; exceptions pass on.
template <typename T>
bool runPasses(Run<T>& run, int32_t threads) {
  std::exception_ptr failure;
  bool upwardDone = false;
  auto upward = [&] {
    try {
      Pass<T> pass(run, true);
      upwardDone = pass.run();
    } catch (...) {
      failure = std::current_exception();
      run.cancelled = true;
    }
  };
  bool downwardDone = false;
  std::exception_ptr downwardFailure;
  std::vector<std::thread> worker;
  if (threads >= 2 && detail::tryStartThread(worker, upward)) {
    try {
      Pass<T> pass(run, false);
      downwardDone = pass.run();
    } catch (...) {
      downwardFailure = std::current_exception();
      run.cancelled = true;
    }
    worker.front().join();
  } else {
    upward();
    if (upwardDone) {
      Pass<T> pass(run, false);
      downwardDone = pass.run();
    }
  }
  if (failure) std::rethrow_exception(failure);
  if (downwardFailure) std::rethrow_exception(downwardFailure);
  return upwardDone && downwardDone && !run.cancelled;
}

// The winners of one aggregated row and the rules that follow them, into the map.
template <typename T>
class RowDecider {
 public:
  RowDecider(const MatchParams& params, const Extras& extras, const Geometry& g,
             DisparityResult& result)
      : m_params(params), m_extras(extras), m_g(g), m_result(result),
        m_rivals(params.uniquenessPercent.has_value() || extras.peakRatios || extras.rivalCosts),
        m_neighbours(params.subpixel || extras.neighbourCosts),
        m_right(params.leftRightTolerance.has_value() || extras.rightWinners) {}

  // The arrays the readout of row y fills.
  const RowReadout<T>* prepare() {
    const int32_t width = m_g.width;
    m_winnerLane.resize(size_t(width));
    m_winnerCost.resize(size_t(width));
    if (m_rivals) m_rivalCost.resize(size_t(width));
    if (m_neighbours) {
      m_minusCost.resize(size_t(width));
      m_plusCost.resize(size_t(width));
    }
    if (m_right) {
      m_rightBest.assign(size_t(width + m_g.lanes - 1), std::numeric_limits<int32_t>::max());
      m_rightLane.assign(size_t(width + m_g.lanes - 1), 0);
    }
    m_readout = RowReadout<T>{width,
                              m_g.lanes,
                              m_g.count,
                              nullptr,
                              m_winnerLane.data(),
                              m_winnerCost.data(),
                              m_rivals ? m_rivalCost.data() : nullptr,
                              m_right ? m_rightBest.data() : nullptr,
                              m_right ? m_rightLane.data() : nullptr,
                              m_neighbours ? m_minusCost.data() : nullptr,
                              m_neighbours ? m_plusCost.data() : nullptr};
    return &m_readout;
  }

  // Row y from the arrays that prepare() gave and the readout filled.
  void decide(int32_t y) {
    const int32_t width = m_g.width;
    const size_t rowStart = size_t(y - 1) * width;
    const int32_t dmin = m_params.minDisparity;
    for (int32_t x = 1; x <= width; ++x) {
      const size_t at = rowStart + x - 1;
      const int32_t lane = m_winnerLane[size_t(x - 1)];
      const int32_t winner = dmin + lane;
      const int32_t best = m_winnerCost[size_t(x - 1)];
      const int32_t rival = m_rivals ? m_rivalCost[size_t(x - 1)] : kNoRival;
      if (m_extras.winnerCosts) m_result.winnerCost[at] = best;
      if (m_extras.peakRatios) m_result.peakRatio[at] = peakRatioOf(best, rival);
      if (m_extras.rightWinners) m_result.rightWinner[at] = rightWinner(x).value_or(dmin);
      if (m_extras.winners) m_result.winner[at] = winner;
      if (m_extras.rivalCosts) m_result.rivalCost[at] = rival;
      if (m_extras.neighbourCosts) {
        m_result.minusCost[at] = m_minusCost[size_t(x - 1)];
        m_result.plusCost[at] = m_plusCost[size_t(x - 1)];
      }

      if (m_params.uniquenessPercent && !isUnique(best, rival, *m_params.uniquenessPercent)) continue;
      if (m_params.leftRightTolerance) {
        const int64_t xr = int64_t{x} - winner;
        if (xr < 1 || xr > width) continue;
        const std::optional<int32_t> back = rightWinner(static_cast<int32_t>(xr));
        if (!back || std::abs(int64_t{winner} - *back) > *m_params.leftRightTolerance) continue;
      }
      double value = winner;
      if (m_params.subpixel) {
        value = subpixelOf(winner, dmin, m_params.maxDisparity, m_minusCost[size_t(x - 1)], best,
                           m_plusCost[size_t(x - 1)]);
      }
      m_result.disparity[at] = static_cast<float>(value);
    }
  }

 private:
  // The d with the smallest S(x' + d, y, d) over the d that keep x' + d inside the frame;
  // none when no d does.
  std::optional<int32_t> rightWinner(int32_t xr) const {
    const int64_t index = int64_t{m_g.width} - xr - m_params.minDisparity;
    if (index < 0 || index >= int64_t(m_rightBest.size())) return std::nullopt;
    if (m_rightBest[size_t(index)] == std::numeric_limits<int32_t>::max()) return std::nullopt;
    return m_params.minDisparity + m_rightLane[size_t(index)];
  }

  const MatchParams& m_params;
  const Extras& m_extras;
  const Geometry& m_g;
  DisparityResult& m_result;
  bool m_rivals;
  bool m_neighbours;  // C(d* -+ 1): for the subpixel rule or asked for
  bool m_right;
  std::vector<int32_t> m_winnerLane, m_winnerCost, m_rivalCost, m_rightBest, m_rightLane;
  std::vector<int32_t> m_minusCost, m_plusCost;
  RowReadout<T> m_readout{};
};

std::optional<std::string> memoryProblem(const MatchParams& params, int32_t width, int32_t height) {
  const int64_t need = sgmMemoryNeed(params, width, height);
  if (need <= kSgmMemoryLimit) return std::nullopt;
  return "semi-global aggregation of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels over " + std::to_string(params.maxDisparity - params.minDisparity + 1) +
         " disparities would need " + mebibytes(need) + " of memory, more than the " +
         mebibytes(kSgmMemoryLimit) + " allowed";
}

int32_t passThreads(int32_t threads) {
  return std::min(2, threads > 0 ? threads : usableCores());
}

template <typename T>
Outcome computeWith(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
                    const ProgressCallback& progress, const std::atomic<bool>* stop,
                    int32_t threads) {
  DisparityResult result = emptyResult(frames.width(), frames.height(), extras);

  std::optional<CensusCodes> census;
  if (params.cost == CostKind::Census) {
    census = CensusCodes::of(frames, params.censusRadius, passThreads(threads));
  }
  const Geometry g = geometryOf(params, frames.width(), frames.height(), sizeof(T));
  Run<T> run(frames, params, census ? &*census : nullptr, g, 1, frames.height(), progress, stop);
  RowDecider<T> deciders[2] = {{params, extras, run.g, result}, {params, extras, run.g, result}};
  run.readout = [&](int32_t pass, int32_t) { return deciders[pass].prepare(); };
  run.decided = [&](int32_t pass, int32_t y) { deciders[pass].decide(y); };
  if (!runPasses(run, passThreads(threads))) {
    return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
  }
  run.finished();
  return result;
}

template <typename T>
std::variant<CostSlice, EngineError> sliceWith(const StereoSnapshot& frames, int32_t y,
                                               const MatchParams& params,
                                               const ProgressCallback& progress,
                                               const std::atomic<bool>* stop, int32_t threads) {
  std::optional<CensusCodes> census;
  if (params.cost == CostKind::Census) {
    census = CensusCodes::of(frames, params.censusRadius, passThreads(threads));
  }
  const Geometry g = geometryOf(params, frames.width(), frames.height(), sizeof(T));
  Run<T> run(frames, params, census ? &*census : nullptr, g, y, y, progress, stop);
  CostSlice slice;
  slice.width = g.width;
  slice.minDisparity = params.minDisparity;
  slice.count = g.count;
  run.sink = [&](int32_t, int32_t, const T* sum) {
    slice.cost.resize(size_t(g.width) * g.count);
    for (int32_t x = 0; x < g.width; ++x) {
      for (int32_t i = 0; i < g.count; ++i) {
        slice.cost[size_t(i) * g.width + x] = int32_t(sum[size_t(x) * g.lanes + i]);
      }
    }
    std::vector<int32_t> lane(size_t(g.width)), cost(size_t(g.width));
    readRow(RowReadout<T>{g.width, g.lanes, g.count, sum, lane.data(), cost.data(), nullptr,
                          nullptr, nullptr, nullptr, nullptr});
    slice.winner.resize(size_t(g.width));
    for (int32_t x = 0; x < g.width; ++x) slice.winner[size_t(x)] = params.minDisparity + lane[size_t(x)];
  };
  if (!runPasses(run, passThreads(threads))) {
    return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
  }
  run.finished();
  return slice;
}

}  // namespace

int64_t sgmMemoryNeed(const MatchParams& params, int32_t width, int32_t height) {
  const size_t bytes = sgmFitsIn16Bits(params) ? 2 : 4;
  const Geometry g = geometryOf(params, width, height, bytes);
  const int64_t volume = int64_t{height} * g.rowElements() * int64_t(bytes);
  const int64_t codes =
      params.cost == CostKind::Census ? int64_t{2} * 3 * width * int64_t{height} * 2 : 0;
  const int64_t map = int64_t{width} * height * 16;  // the map and every extra
  return volume + codes + map + passBytes(g, params, bytes) * 2;
}

Outcome computeSgm(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
                   const ProgressCallback& progress, const std::atomic<bool>* stop,
                   int32_t threads) {
  if (auto problem = memoryProblem(params, frames.width(), frames.height())) {
    return EngineError{EngineStatus::InvalidParams, *problem};
  }
  if (sgmFitsIn16Bits(params)) {
    return computeWith<uint16_t>(frames, params, extras, progress, stop, threads);
  }
  return computeWith<uint32_t>(frames, params, extras, progress, stop, threads);
}

std::variant<CostSlice, EngineError> sgmSlice(const StereoSnapshot& frames, int32_t y,
                                              const MatchParams& params,
                                              const ProgressCallback& progress,
                                              const std::atomic<bool>* stop, int32_t threads) {
  if (sgmFitsIn16Bits(params)) return sliceWith<uint16_t>(frames, y, params, progress, stop, threads);
  return sliceWith<uint32_t>(frames, y, params, progress, stop, threads);
}

}  // namespace stereoprobe::engine::detail
