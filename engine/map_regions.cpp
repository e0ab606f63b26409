#include "engine/map_regions.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/threads.h"

namespace stereoprobe::engine {

namespace {

// Runs the tasks on up to `threads` threads (this one among them), each task once, and
// rethrows the first failure. Fewer threads when the system gives none: only slower.
void runTasks(const std::vector<std::function<void()>>& tasks, int32_t threads) {
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(tasks.size());
  const auto work = [&] {
    for (size_t task = next++; task < tasks.size(); task = next++) {
      try {
        tasks[task]();
      } catch (...) {
        failures[task] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < threads; ++t) {
    if (!detail::tryStartThread(helpers, work)) break;
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

MapRegions mapRegionsOf(const FrameSums& left, const DisparityResult& map, const GroundTruth& truth,
                        const OcclusionMask* mask, const RegionRules& rules, HolesMode holes) {
  MapRegions figures;
  const DecisionCosts costs = decisionCostsOf(map);
  // Four tasks of similar size: the regions with the causes they give, and each confidence's
  // curve, which needs neither. The curves share the pixels they count, found by the first of
  // them to start, and a curve takes the room for its keys that an earlier one has given back
  // (a frame of uint32): with two cores the three curves follow one another on one of them in
  // one buffer, the regions beside them.
  CountedPixels counted;
  std::once_flag countedOnce;
  const auto countedPixels = [&]() -> const CountedPixels& {
    std::call_once(countedOnce, [&] { counted = countedPixelsOf(map.disparity, truth, rules.badThreshold); });
    return counted;
  };
  std::mutex buffersMutex;
  std::vector<std::vector<uint32_t>> buffers;
  const auto curve = [&](Confidence kind) {
    std::vector<uint32_t> keys;
    {
      const std::lock_guard lock(buffersMutex);
      if (!buffers.empty()) {
        keys = std::move(buffers.back());
        buffers.pop_back();
      }
    }
    figures.sparsification[size_t(kind)] = sparsificationOf(kind, countedPixels(), costs, keys);
    const std::lock_guard lock(buffersMutex);
    buffers.push_back(std::move(keys));
  };
  const std::vector<std::function<void()>> tasks = {
      [&] { curve(Confidence::Ratio); },
      [&] {
        figures.regions = regionMapOf(truth, mask, left, rules);
        CausesAndReport verdicts = causesWithReportOf(map.disparity, truth, figures.regions, costs, rules, holes);
        figures.causes = std::move(verdicts.causes);
        figures.report = verdicts.report;
      },
      [&] { curve(Confidence::Cost); },
      [&] { curve(Confidence::Curvature); },
  };
  // The cores this process may use, not the machine's: beyond them the four tasks would only take
  // turns, each with a frame of keys of its own.
  runTasks(tasks, std::min(detail::usableCores(), static_cast<int32_t>(tasks.size())));
  return figures;
}

}  // namespace stereoprobe::engine
