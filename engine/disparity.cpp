/*
 * Computes a disparity map with a pool of threads that share one counter of row runs, one result
 * and one cancel flag. Parameters are checked first, then an empty frame returns early and a
 * semi-global request goes to its own routine. Otherwise the result arrays are allocated before
 * any worker starts, and each worker sweeps rows with its own sweeper and writes the decisions
 * straight into the result. Failures are kept until the workers have been joined, then rethrown
 * ahead of any cancellation.
 */
#include "engine/disparity.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/census.h"
#include "engine/decision.h"
#include "engine/large_buffer.h"
#include "engine/row_sweeper.h"
#include "engine/sgm.h"
#include "engine/threads.h"

namespace stereoprobe::engine {

namespace {

// Shared by the threads of one computation.
struct Job {
  Job(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
      const ProgressCallback& progress, const std::atomic<bool>* stop, DisparityResult& result)
      : frames(frames), params(params), extras(extras), progress(progress), stop(stop),
        result(result) {}

  // References and raw pointers only: what they point to must outlive the workers, which
  // computeDisparity joins before it returns.
  const StereoSnapshot& frames;
  const MatchParams& params;
  const Extras& extras;
  const ProgressCallback& progress;
  const std::atomic<bool>* stop;
  DisparityResult& result;
  const CensusCodes* census = nullptr;  // the census cost's codes; null for SAD
  std::atomic<int32_t> rowsDone{0};
  std::atomic<bool> cancelled{false};
  std::mutex progressMutex;
  int32_t rowsReported = 0;  // under progressMutex

  // Copies the caller's flag into cancelled, so a stop once seen stays seen even if the caller
  // clears its flag. A worker that fails sets cancelled too, which ends the others through this
  // same test.
  bool stopRequested() {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) cancelled = true;
    return cancelled.load(std::memory_order_relaxed);
  }

  // Serialised; a thread that finds another one reporting skips its report rather than wait.
  void rowFinished() {
    const int32_t done = rowsDone.fetch_add(1) + 1;
    if (!progress) return;
    std::unique_lock lock(progressMutex, std::try_to_lock);
    // Counts can arrive here out of order: if the thread with row count 8 reports before the one
    // with 7, the 7 is dropped, so the fraction never falls.
    if (!lock.owns_lock() || done <= rowsReported) return;
    rowsReported = done;
    progress(double(done) / frames.height());
  }

  // A report skipped at the end is made up for, so that a finished map always reports 1.
  void finished() {
    // Reads rowsReported without the mutex, so it may run only after the workers are joined.
    if (progress && rowsReported < frames.height()) progress(1.0);
  }
};

// Each switch joins what a check needs with what the caller asked for. decideRow reads right
// winners, rival costs and neighbour costs under these same conditions, so a new reader there
// needs its condition added here.
detail::RowSweeper::Setup setupFor(const MatchParams& params, const Extras& extras,
                                   const CensusCodes* census) {
  const bool uniqueness = params.uniquenessPercent.has_value();
  return {params.radius,
          params.minDisparity,
          params.maxDisparity - params.minDisparity + 1,
          params.leftRightTolerance.has_value() || extras.rightWinners,
          uniqueness || extras.peakRatios || extras.rivalCosts,
          params.subpixel || extras.neighbourCosts || extras.curvatures,
          false,
          census};
}

// The checks and the subpixel rule on one swept row, in the rule's order.
void decideRow(Job& job, const detail::RowSweeper& sweeper, int32_t y) {
  const MatchParams& params = job.params;
  DisparityResult& result = job.result;
  const int32_t width = sweeper.width();
  // Widened before the multiplication, so the index is not limited to 32 bits; row 1 starts at 0.
  const size_t rowStart = size_t(y - 1) * width;
  for (int32_t x = 1; x <= width; ++x) {
    const size_t at = rowStart + x - 1;
    const int32_t winner = sweeper.winnerDisparity(x);
    const int32_t best = sweeper.winnerCost(x);
    // The extras are stored before the checks, because a refusal skips the rest of the loop body
    // and refused pixels must still have their values.
    if (job.extras.winnerCosts) result.winnerCost[at] = best;
    if (job.extras.peakRatios) result.peakRatio[at] = detail::peakRatioOf(best, sweeper.rivalCost(x));
    if (job.extras.rightWinners) result.rightWinner[at] = sweeper.rightWinner(x);
    if (job.extras.winners) result.winner[at] = winner;
    if (job.extras.rivalCosts) result.rivalCost[at] = sweeper.rivalCost(x);
    if (job.extras.neighbourCosts) {
      result.minusCost[at] = sweeper.minusCost(x);
      result.plusCost[at] = sweeper.plusCost(x);
    }
    if (job.extras.curvatures) {
      result.curvature[at] = detail::curvatureOf(winner, params.minDisparity, params.maxDisparity,
                                                 sweeper.minusCost(x), best, sweeper.plusCost(x));
    }

    if (params.uniquenessPercent &&
        !detail::isUnique(best, sweeper.rivalCost(x), *params.uniquenessPercent)) {
      // A refused pixel is simply not written: it keeps the kNoEstimate that emptyResult put
      // there. With P = 10 and a best cost of 100, a rival of 110 is refused (11000 <= 11000) and
      // one of 111 passes.
      continue;
    }
    if (params.leftRightTolerance) {
      const int64_t xr = int64_t{x} - winner;
      // Both edges need the test since disparities may be negative: at width 100, x = 5 with d* =
      // 7 gives -2, and x = 98 with d* = -5 gives 103.
      if (xr < 1 || xr > width) continue;
      const int64_t gap = std::abs(int64_t{winner} - sweeper.rightWinner(static_cast<int32_t>(xr)));
      if (gap > *params.leftRightTolerance) continue;
    }
    // For d* = 12 inside the range with costs 30, 10, 20, the curvature is 30 and the estimate 12
    // + 10 / 60, about 12.17.
    const double value =
        params.subpixel ? detail::subpixelOf(winner, params.minDisparity, params.maxDisparity,
                                             sweeper.minusCost(x), best, sweeper.plusCost(x))
                        : winner;
    result.disparity[at] = static_cast<float>(value);
  }
}

// The rows come in runs: each thread takes the next run until none is left, so a thread that
// the system slows down does not hold the others up. A run's column sums start from nothing
// (2r+1 row updates) and then move up a row at a time (2 updates a row); a few runs per thread
// keep that start-up to a few percent.
struct Runs {
  int32_t height;
  int32_t count;
  std::atomic<int32_t> next{0};
  // Height 10 in 4 runs starts them at rows 1, 3, 6 and 8; firstRow(4) is 11, so the last run ends
  // at row 10. No run is empty as long as count is at most height.
  int32_t firstRow(int32_t run) const { return 1 + int32_t(int64_t{height} * run / count); }
};

void runRows(Job& job, Runs& runs) {
  detail::RowSweeper sweeper(job.frames, 1, job.frames.height(), setupFor(job.params, job.extras, job.census));
  // The atomic increment gives each run to one thread, so no two threads write the same row of the
  // result and those writes need no lock.
  for (int32_t run = runs.next++; run < runs.count; run = runs.next++) {
    const int32_t firstRow = runs.firstRow(run);
    const int32_t lastRow = runs.firstRow(run + 1) - 1;
    for (int32_t y = firstRow; y <= lastRow; ++y) {
      if (job.stopRequested()) return;
      if (y == firstRow) {
        // On false the stop callback has already set cancelled, so the partly filled map is not
        // returned.
        if (!sweeper.startAt(y, [&job] { return job.stopRequested(); })) return;
      } else {
        sweeper.stepTo(y);
      }
      sweeper.sweep();
      decideRow(job, sweeper, y);
      job.rowFinished();
    }
  }
}

}  // namespace

namespace detail {

DisparityResult emptyResult(int32_t width, int32_t height, const Extras& extras, int32_t threads) {
  DisparityResult result;
  result.width = width;
  result.height = height;
  const size_t pixels = size_t(width) * height;
  // The fills write into result by reference and must all finish before it is returned.
  std::vector<std::function<void()>> fills = {[&] { result.disparity = filledVector(pixels, kNoEstimate); }};
  const auto zeroed = [&](bool asked, std::vector<int32_t>& values) {
    if (asked) fills.emplace_back([&values, pixels] { values = filledVector(pixels, int32_t{0}); });
  };
  if (extras.peakRatios) fills.emplace_back([&] { result.peakRatio = filledVector(pixels, 0.0f); });
  zeroed(extras.winnerCosts, result.winnerCost);
  zeroed(extras.rightWinners, result.rightWinner);
  zeroed(extras.winners, result.winner);
  zeroed(extras.rivalCosts, result.rivalCost);
  zeroed(extras.neighbourCosts, result.minusCost);
  zeroed(extras.neighbourCosts, result.plusCost);
  zeroed(extras.curvatures, result.curvature);
  // A second thread takes every other array; without one this thread fills them all.
  std::vector<std::thread> helper;
  std::exception_ptr failure;
  if (threads > 1 && fills.size() > 1) {
    tryStartThread(helper, [&fills, &failure] {
      // An exception that escaped a thread's function would end the process, so it is carried over
      // and rethrown after the join.
      try {
        for (size_t i = 1; i < fills.size(); i += 2) fills[i]();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }
  // The helper takes the odd entries; if it was not started, a step of 1 covers them here.
  const size_t step = helper.empty() ? 1 : 2;
  for (size_t i = 0; i < fills.size(); i += step) fills[i]();
  for (std::thread& thread : helper) thread.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace detail

Outcome computeDisparity(const StereoSnapshot& frames, const MatchParams& params,
                         const Extras& extras, const ProgressCallback& progress,
                         const std::atomic<bool>* stop, int32_t threads) {
  if (auto problem = paramsProblem(params)) {
    return EngineError{EngineStatus::InvalidParams, *problem};
  }
  // Must precede the clamp below, whose upper bound is the height and may not be less than 1.
  if (frames.width() == 0 || frames.height() == 0) {
    return detail::emptyResult(frames.width(), frames.height(), extras);
  }
  if (params.aggregation != Aggregation::Box) {
    return detail::computeSgm(frames, params, extras, progress, stop, threads);
  }
  const int32_t cores = detail::usableCores();
  DisparityResult result = detail::emptyResult(frames.width(), frames.height(), extras, threads > 0 ? threads : cores);
  const int32_t threadCount = std::clamp(threads > 0 ? threads : cores, 1, frames.height());
  // Declared outside the if because job.census points into it while the workers run.
  std::optional<CensusCodes> census;
  if (params.cost == CostKind::Census) {
    census = CensusCodes::of(frames, params.censusRadius, threadCount);
  }
  constexpr int32_t kRunsPerThread = 4;
  Runs runs{frames.height(), std::min(frames.height(), threadCount * kRunsPerThread)};
  Job job(frames, params, extras, progress, stop, result);
  job.census = census ? &*census : nullptr;
  // One slot per thread, so storing a failure needs no lock.
  std::vector<std::exception_ptr> failures(static_cast<size_t>(threadCount));
  std::vector<std::thread> workers;
  const auto workOf = [&job, &runs, &failures](int32_t thread) {
    return [&job, &runs, &failures, thread] {
      try {
        runRows(job, runs);
      } catch (...) {
        failures[size_t(thread)] = std::current_exception();
        job.cancelled = true;
      }
    };
  };
  for (int32_t thread = 0; thread + 1 < threadCount; ++thread) {
    // Fewer threads still finish the map: runs are not tied to threads, and whoever is left takes
    // them all.
    if (!detail::tryStartThread(workers, workOf(thread))) break;
  }
  workOf(threadCount - 1)();  // the calling thread works too
  for (std::thread& worker : workers) worker.join();
  // Comes before the cancelled test, since a failure sets that flag too and would otherwise be
  // returned as a cancellation.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (job.cancelled) return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
  job.finished();
  return result;
}

}  // namespace stereoprobe::engine
