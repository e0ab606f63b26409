// What --regions adds to a run: the generator's scene at 1282 x 1110 with 160 disparities
// (0..159) and its truth known everywhere with the occlusion mask, as a Middlebury scene gives
// them; the map and its scores alone, and the same with the decision costs as extras and the
// regions, causes and three sparsification curves computed from them. The plain rule (radius
// 4) and census + SGM-8 (radius 0, the default penalties), each without, with the costs alone and
// with the regions, in one run: compare the medians of the stages, and run with
// --benchmark_enable_random_interleaving=true so that a change of the machine's load falls on
// all of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/disparity.h"
#include "engine/frame_sums.h"
#include "engine/map_regions.h"
#include "engine/pair_view.h"
#include "engine/scores.h"
#include "engine/snapshot.h"
#include "tools/samples/scene.h"

namespace {

using namespace stereoprobe;

constexpr int32_t kWidth = 1282;
constexpr int32_t kHeight = 1110;
constexpr int32_t kMaxDisparity = 159;

struct Scene {
  engine::StereoSnapshot frames;
  engine::GroundTruth truth;
  engine::OcclusionMask mask;

  Scene() {
    const samples::StereoScene scene =
        samples::stereoScene({.width = kWidth, .height = kHeight, .seed = 5, .maxDisparity = kMaxDisparity});
    PairPtr pair = allocateZeroedPair();
    initialisePair(*pair);
    pair->FrameWidth = kWidth;
    pair->FrameHeight = kHeight;
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int32_t y = 0; y < kHeight; ++y) {
        const samples::Rgb l = scene.left.at(x, y), r = scene.right.at(x, y);
        pair->LeftPixels[x][y] = {l.blue, l.green, l.red};
        pair->RightPixels[x][y] = {r.blue, r.green, r.red};
      }
    }
    frames = engine::StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                          engine::sampleViewOf(*pair, Side::Right));
    truth = {kWidth, kHeight, scene.disparity};
    mask = {kWidth, kHeight, {}};
    for (const float d : scene.groundTruth) mask.value.push_back(std::isfinite(d) ? engine::kNonOccluded : 128);
  }
};

const Scene& scene() {
  static const Scene instance;
  return instance;
}

enum Method : int64_t { kPlainRule = 0, kCensusSgm8 = 1 };

engine::MatchParams paramsOf(int64_t method) {
  if (method == kPlainRule) return {.radius = 4, .minDisparity = 0, .maxDisparity = kMaxDisparity};
  return {.radius = 0, .minDisparity = 0, .maxDisparity = kMaxDisparity, .cost = engine::CostKind::Census,
          .censusRadius = 2, .aggregation = engine::Aggregation::Sgm8};
}

// What a run computes: the map and its scores; the map with the decision costs the regions read
// and its scores; and all of that with the regions, causes and curves.
enum Stage : int64_t { kMapAlone = 0, kWithCosts = 1, kWithRegions = 2 };

// Arguments: the method and the stage. Counters: bad2_% of the map, and with the regions the
// percent of its bad pixels that are occluded.
void BM_Run(benchmark::State& state) {
  const Scene& s = scene();
  const engine::MatchParams params = paramsOf(state.range(0));
  const bool costs = state.range(1) != kMapAlone;
  const bool regions = state.range(1) == kWithRegions;
  const engine::RegionRules rules;
  double bad2 = 0, occluded = 0;
  for (auto _ : state) {
    engine::Outcome outcome =
        engine::computeDisparity(s.frames, params, costs ? engine::regionExtras() : engine::Extras{}, {}, nullptr);
    const auto& map = std::get<engine::DisparityResult>(outcome);
    const engine::Scores scores = engine::scoreMap(map.disparity, s.truth, engine::HolesMode::Bad);
    bad2 = scores.bad2;
    if (regions) {
      const engine::FrameSums left = engine::frameSumsOf(s.frames, engine::StereoSnapshot::Frame::Left);
      const engine::MapRegions figures =
          engine::mapRegionsOf(left, map, s.truth, &s.mask, rules, engine::HolesMode::Bad);
      const auto& all = figures.report.regions[size_t(engine::Region::All)];
      occluded = 100.0 * double(figures.report.causes[0]) / double(all.bad);
      benchmark::DoNotOptimize(figures);
    }
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["bad2_%"] = bad2;
  if (regions) state.counters["occluded_of_bad_%"] = occluded;
}
BENCHMARK(BM_Run)
    ->ArgNames({"method", "stage"})
    ->ArgsProduct({{kPlainRule, kCensusSgm8}, {kMapAlone, kWithCosts, kWithRegions}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The regions' rules alone on a finished map of the plain rule, whole and part by part.
enum Part : int64_t { kWhole, kFrameSums, kRegionMap, kCauses, kReport, kCurves };

void BM_RegionsAlone(benchmark::State& state) {
  const Scene& s = scene();
  const engine::MatchParams params = paramsOf(kPlainRule);
  const auto map = std::get<engine::DisparityResult>(
      engine::computeDisparity(s.frames, params, engine::regionExtras(), {}, nullptr));
  const engine::RegionRules rules;
  const engine::FrameSums left = engine::frameSumsOf(s.frames, engine::StereoSnapshot::Frame::Left);
  const engine::DecisionCosts costs = engine::decisionCostsOf(map);
  const engine::RegionMap regions = engine::regionMapOf(s.truth, nullptr, left, rules);
  const std::vector<engine::Cause> causes =
      engine::causesOf(map.disparity, s.truth, regions, costs, rules, engine::HolesMode::Bad);
  for (auto _ : state) {
    switch (state.range(0)) {
      case kWhole:
        benchmark::DoNotOptimize(engine::mapRegionsOf(engine::frameSumsOf(s.frames, engine::StereoSnapshot::Frame::Left),
                                                      map, s.truth, &s.mask, rules, engine::HolesMode::Bad));
        break;
      case kFrameSums: benchmark::DoNotOptimize(engine::frameSumsOf(s.frames, engine::StereoSnapshot::Frame::Left)); break;
      case kRegionMap: benchmark::DoNotOptimize(engine::regionMapOf(s.truth, nullptr, left, rules)); break;
      case kCauses:
        benchmark::DoNotOptimize(engine::causesOf(map.disparity, s.truth, regions, costs, rules, engine::HolesMode::Bad));
        break;
      case kReport: benchmark::DoNotOptimize(engine::regionReportOf(regions, causes)); break;
      case kCurves: benchmark::DoNotOptimize(engine::sparsificationsOf(map.disparity, s.truth, costs, 2.0)); break;
    }
  }
}
BENCHMARK(BM_RegionsAlone)
    ->ArgName("part")
    ->DenseRange(kWhole, kCurves)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
