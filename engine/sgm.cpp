#include "engine/sgm.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/page_memory.h"
#include "engine/census.h"
#include "engine/sgm_decider.h"
#include "engine/sgm_kernel.h"
#include "engine/sgm_pass.h"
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

// The map without a volume of sums. S(y) is the upward pass's sum at row y plus the downward
// pass's, and each pass reaches a row from its own end of the frame. The rows fall into
// segments of k rows:
// - Phase 1: the upward pass takes segments from the bottom and the downward pass from the top,
//   one at a time, until none is left. Each saves its state at the start of each segment it
//   takes and aggregates the segment without keeping a sum.
// - Phase 2: each thread goes back over its own segments in the other direction, with the other
//   pass, which stands where the other thread left it. For each segment it first aggregates
//   the segment again with its own pass from the saved state, keeping the k rows of that pass's
//   sums, then the other pass adds its own sums row by row and the rows are decided.
// Every row is aggregated three times instead of twice, but what is kept is one saved state per
// segment and k rows of sums per thread instead of the sums of every row: some 50 MB instead of
// 455 MB at 1282 x 1110 with 160 disparities. In a fresh process memory costs more than that
// work: in the virtual machines we measure on, a volume's pages took 0.6 to 1.6 s to come when
// the host had taken back the memory they came from, where a map's whole computation takes
// 0.16 s; and a segment's sums are read back from the caches instead of from memory.
// A thread that is slowed takes fewer segments in phase 1 and so has fewer to go back over: the
// passes meet where both have come equally far. On one thread the upward pass takes every
// segment.
template <typename T>
class MapSchedule {
 public:
  MapSchedule(Run<T>& run, const Extras& extras, DisparityResult& result)
      : m_run(run), m_length(segmentLength(run.g, run.narrowRows, sizeof(T))),
        m_count((run.g.height + m_length - 1) / m_length), m_high(m_count - 1),
        m_stateBytes(passStateBytes(run.g, run.narrowRows, sizeof(T))),
        m_states(size_t(m_stateBytes) * size_t(m_count)),
        m_deciders{{run.params, extras, run.g, result}, {run.params, extras, run.g, result}} {
    m_passes[0] = std::make_unique<Pass<T>>(run, true);
    m_passes[1] = std::make_unique<Pass<T>>(run, false);
  }

  // False when stopped; exceptions pass on.
  bool compute(int32_t threads) {
    std::vector<std::thread> helper;
    if (threads >= 2 && tryStartThread(helper, [this] { direction(0); })) {
      direction(1);
      helper.front().join();
    } else {
      m_phaseOneDone[1] = true;  // the downward pass takes no segment: it only decides
      direction(0);
    }
    for (const std::exception_ptr& failure : m_failures) {
      if (failure) std::rethrow_exception(failure);
    }
    return !m_run.stopRequested();
  }

  // The k that makes the saved states (one per segment, H / k) and the sums of a segment (one
  // set of k rows per thread, two threads) take the least memory together.
  static int32_t segmentLength(const Geometry& g, bool narrowRows, size_t bytes) {
    const double state = double(passStateBytes(g, narrowRows, bytes));
    const double sums = double(g.rowElements()) * double(bytes);
    const auto k = static_cast<int32_t>(std::lround(std::sqrt(double(g.height) * state / (2 * sums))));
    return std::clamp(k, 1, std::max(1, g.height));
  }

 private:
  int32_t firstRow(int32_t segment) const { return 1 + segment * m_length; }
  int32_t lastRow(int32_t segment) const {
    return std::min(m_run.g.height, (segment + 1) * m_length);
  }
  PassState<T> state(int32_t segment) {
    return passStateIn<T>(m_states.data() + size_t(m_stateBytes) * size_t(segment), m_run.g,
                          m_run.narrowRows);
  }

  // The next segment from the pass's end of the frame, if one is left.
  bool claim(int32_t pass, int32_t& segment) {
    const std::lock_guard lock(m_claims);
    if (m_low > m_high) return false;
    segment = pass == 0 ? m_low++ : m_high--;
    return true;
  }

  // Rows first..last of a segment in the order pass `pass` visits them.
  template <typename Visit>
  bool forRows(int32_t pass, int32_t segment, const Visit& visit) {
    const int32_t first = firstRow(segment);
    const int32_t last = lastRow(segment);
    for (int32_t i = 0; i <= last - first; ++i) {
      if (m_run.stopRequested()) return false;
      if (!visit(pass == 0 ? first + i : last - i)) return false;
    }
    return true;
  }

  bool phaseOne(int32_t pass, std::vector<int32_t>& taken) {
    Pass<T>& own = *m_passes[pass];
    for (int32_t segment; claim(pass, segment);) {
      own.save(state(segment));
      const bool done = forRows(pass, segment, [&](int32_t y) {
        if (!own.aggregate(y, nullptr, nullptr, nullptr)) return false;
        m_run.rowFinished();
        return true;
      });
      if (!done) return false;
      taken.push_back(segment);
    }
    return true;
  }

  bool phaseTwo(int32_t pass, const std::vector<int32_t>& taken) {
    Pass<T>& other = *m_passes[1 - pass];
    Pass<T> replay(m_run, pass == 0);
    const int64_t rowElements = m_run.g.rowElements();
    PageBlock sums(size_t(m_length) * size_t(rowElements) * sizeof(T));
    T* const sumRows = reinterpret_cast<T*>(sums.data());
    RowDecider<T>& decider = m_deciders[pass];
    for (auto segment = taken.rbegin(); segment != taken.rend(); ++segment) {
      const int32_t first = firstRow(*segment);
      replay.restore(state(*segment));
      const bool replayed = forRows(pass, *segment, [&](int32_t y) {
        return replay.aggregate(y, nullptr, sumRows + (y - first) * rowElements, nullptr);
      });
      if (!replayed) return false;
      const bool decided = forRows(1 - pass, *segment, [&](int32_t y) {
        if (!other.aggregate(y, sumRows + (y - first) * rowElements, nullptr, decider.prepare())) {
          return false;
        }
        decider.decide(y);
        m_run.rowFinished();
        return true;
      });
      if (!decided) return false;
    }
    return true;
  }

  // Everything one thread does for pass `pass`; exceptions are kept for the caller.
  void direction(int32_t pass) {
    try {
      std::vector<int32_t> taken;
      const bool done = phaseOne(pass, taken);
      m_phaseOneDone[pass].store(true, std::memory_order_release);
      if (!done) return;
      // The other pass goes on from where the other thread leaves it.
      while (!m_phaseOneDone[1 - pass].load(std::memory_order_acquire)) {
        if (m_run.stopRequested()) return;
        std::this_thread::yield();
      }
      phaseTwo(pass, taken);
    } catch (...) {
      m_failures[pass] = std::current_exception();
      m_run.cancelled = true;
      m_phaseOneDone[pass].store(true, std::memory_order_release);
    }
  }

  Run<T>& m_run;
  int32_t m_length;  // k rows a segment (the last one may be shorter)
  int32_t m_count;   // segments
  std::mutex m_claims;
  int32_t m_low = 0;  // the next segment each pass may take, under m_claims
  int32_t m_high;
  int64_t m_stateBytes;
  PageBlock m_states;                      // a saved pass state per segment
  std::unique_ptr<Pass<T>> m_passes[2];    // upward, downward
  std::atomic<bool> m_phaseOneDone[2] = {false, false};
  RowDecider<T> m_deciders[2];             // one per thread
  std::exception_ptr m_failures[2];
};

int64_t passBytes(const Geometry& g, const MatchParams& params, size_t bytes) {
  // The path rows may be 8-bit (sgmRowsFitIn8Bits); counted at full width, an upper bound.
  const int64_t rows = 2 /* cost, pixel sums */ * g.rowElements() +
                       g.verticals * g.pathRowElements() + 4 * (g.stride() + g.guard);
  const int64_t columns = (int64_t{g.width} + 2 * params.radius + 2) * g.lanes * 2;
  return rows * int64_t(bytes) + columns + 16 * int64_t{g.width} * 4;
}

int32_t passThreads(int32_t threads) {
  return std::min(2, threads > 0 ? threads : usableCores());
}

template <typename T>
Outcome computeWith(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
                    const ProgressCallback& progress, const std::atomic<bool>* stop,
                    int32_t threads) {
  DisparityResult result = emptyResult(frames.width(), frames.height(), extras, passThreads(threads));
  std::optional<CensusCodes> census;
  if (params.cost == CostKind::Census) {
    census = CensusCodes::of(frames, params.censusRadius, passThreads(threads));
  }
  const Geometry g = geometryOf(params, frames.width(), frames.height(), sizeof(T));
  // Progress counts each row twice: when phase 1 passes it and when it is decided.
  Run<T> run(frames, params, census ? &*census : nullptr, g, 2 * int64_t{g.height}, progress, stop);
  MapSchedule<T> schedule(run, extras, result);
  if (!schedule.compute(passThreads(threads))) {
    return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
  }
  run.finished();
  return result;
}

// S of row y alone: each pass aggregates the rows from its end of the frame up to y, the upward
// one keeps its sum of row y, and the downward one adds its own.
template <typename T>
bool sumOfRow(Run<T>& run, int32_t y, int32_t threads, std::vector<T>& sum) {
  Pass<T> upward(run, true);
  Pass<T> downward(run, false);
  std::vector<T> upwardSum(size_t(run.g.rowElements()));
  const auto walk = [&run](Pass<T>& pass, int32_t from, int32_t to, int32_t step, T* out) {
    for (int32_t row = from;; row += step) {
      if (run.stopRequested()) return false;
      if (!pass.aggregate(row, nullptr, row == to ? out : nullptr, nullptr)) return false;
      run.rowFinished();
      if (row == to) return true;
    }
  };
  std::exception_ptr failure;
  bool upwardDone = false;
  const auto up = [&] {
    try {
      upwardDone = walk(upward, 1, y, 1, upwardSum.data());
    } catch (...) {
      failure = std::current_exception();
      run.cancelled = true;
    }
  };
  std::vector<std::thread> helper;
  if (threads < 2 || !tryStartThread(helper, up)) up();
  const bool downwardDone = y == run.g.height || walk(downward, run.g.height, y + 1, -1, nullptr);
  for (std::thread& thread : helper) thread.join();
  if (failure) std::rethrow_exception(failure);
  if (!upwardDone || !downwardDone || run.stopRequested()) return false;
  sum.resize(size_t(run.g.rowElements()));
  if (!downward.aggregate(y, upwardSum.data(), sum.data(), nullptr)) return false;
  run.rowFinished();
  return true;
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
  Run<T> run(frames, params, census ? &*census : nullptr, g, int64_t{g.height} + 1, progress, stop);
  std::vector<T> sum;
  if (!sumOfRow(run, y, passThreads(threads), sum)) {
    return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
  }
  run.finished();
  CostSlice slice;
  slice.width = g.width;
  slice.minDisparity = params.minDisparity;
  slice.count = g.count;
  slice.cost.resize(size_t(g.width) * g.count);
  for (int32_t x = 0; x < g.width; ++x) {
    for (int32_t i = 0; i < g.count; ++i) {
      slice.cost[size_t(i) * g.width + x] = int32_t(sum[size_t(x) * g.lanes + i]);
    }
  }
  std::vector<int32_t> lane(size_t(g.width)), cost(size_t(g.width));
  readRow(RowReadout<T>{g.width, g.lanes, g.count, sum.data(), lane.data(), cost.data(), nullptr,
                        nullptr, nullptr, nullptr, nullptr});
  slice.winner.resize(size_t(g.width));
  for (int32_t x = 0; x < g.width; ++x) slice.winner[size_t(x)] = params.minDisparity + lane[size_t(x)];
  return slice;
}

}  // namespace

int64_t sgmMemoryNeed(const MatchParams& params, int32_t width, int32_t height) {
  const size_t bytes = sgmFitsIn16Bits(params) ? 2 : 4;
  const bool narrow = bytes == 2 && sgmRowsFitIn8Bits(params);
  const Geometry g = geometryOf(params, width, height, bytes);
  const int32_t length = MapSchedule<uint16_t>::segmentLength(g, narrow, bytes);
  const int64_t segments = (int64_t{height} + length - 1) / length;
  const int64_t states = segments * passStateBytes(g, narrow, bytes);
  const int64_t sums = 2 * int64_t{length} * g.rowElements() * int64_t(bytes);
  const int64_t codes =
      params.cost == CostKind::Census ? int64_t{2} * 3 * width * int64_t{height} * 2 : 0;
  const int64_t map = int64_t{width} * height * 16;  // the map and every extra
  return states + sums + codes + map + passBytes(g, params, bytes) * 4;
}

Outcome computeSgm(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
                   const ProgressCallback& progress, const std::atomic<bool>* stop,
                   int32_t threads) {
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
