// The disparity engine on a generated 1282 x 1110 random-dot pair, 160 disparities, radius 4:
// our colour map plain and with each option, on every core and on 1 and 2 threads, and, when
// CMake found OpenCV, its StereoBM (grey, 9 x 9) and StereoSGBM (colour, 3-way) on the same
// frames in the same run; and the plain rule and StereoBM as the first computation of a fresh
// process (BM_Cold*, one child process per iteration). Counters: per_Mpd = time per million
// pixel-disparities (wall clock); bad1_% = percent of pixels with known disparity that have no
// estimate or one more than 1 away (the generator's layout gives the truth); density_% =
// percent with an estimate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine_scene.h"
#include "core/stereo_pair.h"
#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/pair_view.h"
#include "engine/snapshot.h"
#include "tools/samples/random_dot.h"

#ifdef STEREOPROBE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#endif

namespace {

using namespace stereoprobe;
using bench::kDisparities;
using bench::kHeight;
using bench::kRadius;
using bench::kWidth;
using bench::scene;
using bench::Scene;
#ifdef STEREOPROBE_BENCH_OPENCV
using bench::greyOf;
using bench::matOf;
#endif

struct Accuracy {
  double bad1 = 0;     // percent of known pixels
  double density = 0;  // percent of known pixels with an estimate
};

Accuracy accuracyOf(const std::vector<float>& map) {
  const std::vector<float>& truth = scene().truth;
  int64_t known = 0, bad = 0, estimated = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    if (std::isnan(truth[i])) continue;
    ++known;
    const bool has = std::isfinite(map[i]);
    estimated += has;
    bad += !has || std::fabs(map[i] - truth[i]) > 1.0f;
  }
  return {100.0 * double(bad) / double(known), 100.0 * double(estimated) / double(known)};
}

void setCounters(benchmark::State& state, const Accuracy& accuracy) {
  const double megaPixelDisparities = double(kWidth) * kHeight * kDisparities / 1e6;
  state.counters["per_Mpd"] = benchmark::Counter(
      megaPixelDisparities, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
  state.counters["bad1_%"] = accuracy.bad1;
  state.counters["density_%"] = accuracy.density;
}

enum Options : int64_t { kPlain = 0, kUniqueness = 1, kLeftRight = 2, kSubpixel = 4 };

// Arguments: the options (a sum of Options) and the threads (0: every core).
void BM_OurColourMap(benchmark::State& state) {
  const Scene& s = scene();
  const engine::StereoSnapshot frames = engine::StereoSnapshot::take(
      engine::sampleViewOf(*s.pair, Side::Left), engine::sampleViewOf(*s.pair, Side::Right));
  const int64_t options = state.range(0);
  engine::MatchParams params{.radius = kRadius, .minDisparity = 0, .maxDisparity = kDisparities - 1};
  if (options & kUniqueness) params.uniquenessPercent = 10;
  if (options & kLeftRight) params.leftRightTolerance = 1;
  params.subpixel = (options & kSubpixel) != 0;
  const auto threads = static_cast<int32_t>(state.range(1));
  engine::Outcome outcome;
  for (auto _ : state) {
    outcome = engine::computeDisparity(frames, params, {}, {}, nullptr, threads);
    benchmark::DoNotOptimize(outcome);
  }
  setCounters(state, accuracyOf(std::get<engine::DisparityResult>(outcome).disparity));
}
BENCHMARK(BM_OurColourMap)
    ->ArgNames({"options", "threads"})
    ->Args({kPlain, 0})
    ->Args({kPlain, 1})
    ->Args({kPlain, 2})
    ->Args({kUniqueness, 0})
    ->Args({kLeftRight, 0})
    ->Args({kSubpixel, 0})
    ->Args({kUniqueness | kLeftRight | kSubpixel, 0})
    ->Args({kUniqueness | kLeftRight | kSubpixel, 1})
    ->Args({kUniqueness | kLeftRight | kSubpixel, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The plain rule as the first computation of a fresh process (every command-line run, the
// window's first map): each iteration starts stereoprobe_engine_cold_child, which prepares the
// frames and times one map alone (see that file); StereoBM is measured the same way below.
// Counters: per_Mpd as above (wall clock); cpu_ms = the child's process CPU time for the map;
// faults = the page faults the map took.
struct ColdTimes {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double pageFaults = 0;
};

// One child run; nullopt when it failed.
std::optional<ColdTimes> runColdChild(const char* which) {
  const std::optional<bench::ChildRun> run =
      bench::runChild(bench::besideThisProgram("stereoprobe_engine_cold_child"), {which});
  long long wall = 0, cpu = 0, faults = 0;
  if (!run || std::sscanf(run->out.c_str(), "%lld %lld %lld", &wall, &cpu, &faults) != 3) {
    return std::nullopt;
  }
  return ColdTimes{double(wall) * 1e-9, double(cpu) * 1e-9, double(faults)};
}

void measureColdChild(benchmark::State& state, const char* which) {
  double cpu = 0, faults = 0;
  for (auto _ : state) {
    const std::optional<ColdTimes> times = runColdChild(which);
    if (!times) {
      state.SkipWithError("the cold child failed");
      return;
    }
    state.SetIterationTime(times->wallSeconds);
    cpu += times->cpuSeconds;
    faults += times->pageFaults;
  }
  const double megaPixelDisparities = double(kWidth) * kHeight * kDisparities / 1e6;
  state.counters["per_Mpd"] = benchmark::Counter(
      megaPixelDisparities, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

void BM_ColdOurColourMap(benchmark::State& state) { measureColdChild(state, "ours"); }
BENCHMARK(BM_ColdOurColourMap)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Census (c = 2, a pixel's own code: radius 0) aggregated along 8 paths, the default
// penalties; the threads (0: every core; the passes use at most two).
void BM_OurCensusSgm8(benchmark::State& state) {
  const Scene& s = scene();
  const engine::StereoSnapshot frames = engine::StereoSnapshot::take(
      engine::sampleViewOf(*s.pair, Side::Left), engine::sampleViewOf(*s.pair, Side::Right));
  const engine::MatchParams params{.radius = 0, .minDisparity = 0, .maxDisparity = kDisparities - 1,
                                   .cost = engine::CostKind::Census, .censusRadius = 2,
                                   .aggregation = engine::Aggregation::Sgm8};
  const auto threads = static_cast<int32_t>(state.range(0));
  engine::Outcome outcome;
  for (auto _ : state) {
    outcome = engine::computeDisparity(frames, params, {}, {}, nullptr, threads);
    benchmark::DoNotOptimize(outcome);
  }
  setCounters(state, accuracyOf(std::get<engine::DisparityResult>(outcome).disparity));
}
BENCHMARK(BM_OurCensusSgm8)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One row of the slice readout at the largest width and range: 2048 X by 1024 disparities.
// Arguments: the radius.
void BM_CostSlice(benchmark::State& state) {
  static const PairPtr pair = [] {
    PairPtr p = allocateZeroedPair();
    initialisePair(*p);
    p->FrameWidth = kMaxFrameWidth;
    p->FrameHeight = 64;
    const samples::Image left = samples::randomDotImage(kMaxFrameWidth, 64, 3);
    const samples::Image right = samples::randomDotImage(kMaxFrameWidth, 64, 4);
    for (int32_t x = 0; x < kMaxFrameWidth; ++x) {
      for (int32_t y = 0; y < 64; ++y) {
        p->LeftPixels[x][y] = {left.at(x, y).blue, left.at(x, y).green, left.at(x, y).red};
        p->RightPixels[x][y] = {right.at(x, y).blue, right.at(x, y).green, right.at(x, y).red};
      }
    }
    return p;
  }();
  const auto radius = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    engine::CostSlice slice = engine::costSlice(engine::sampleViewOf(*pair, Side::Left),
                                                engine::sampleViewOf(*pair, Side::Right), 32,
                                                radius, -512, 511);
    benchmark::DoNotOptimize(slice.cost.data());
  }
}
BENCHMARK(BM_CostSlice)->ArgName("radius")->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

#ifdef STEREOPROBE_BENCH_OPENCV

// OpenCV's disparities are fixed point x 16, below minDisparity where it has none.
std::vector<float> mapOf(const cv::Mat& fixed) {
  std::vector<float> map(size_t(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const int16_t value = fixed.at<int16_t>(kHeight - 1 - y, x);
      map[size_t(y) * kWidth + x] = value < 0 ? INFINITY : float(value) / 16.0f;
    }
  }
  return map;
}

void BM_OpenCvStereoBM(benchmark::State& state) {
  const cv::Mat left = greyOf(scene().images.left), right = greyOf(scene().images.right);
  cv::Mat disparity;
  const cv::Ptr<cv::StereoBM> matcher = cv::StereoBM::create(kDisparities, 2 * kRadius + 1);
  for (auto _ : state) {
    matcher->compute(left, right, disparity);
    benchmark::DoNotOptimize(disparity.data);
  }
  setCounters(state, accuracyOf(mapOf(disparity)));
}
BENCHMARK(BM_OpenCvStereoBM)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// StereoBM as the first computation of a fresh process, as BM_ColdOurColourMap measures ours.
void BM_ColdOpenCvStereoBM(benchmark::State& state) { measureColdChild(state, "stereobm"); }
BENCHMARK(BM_ColdOpenCvStereoBM)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both cold children in turn, ours then StereoBM, so that a change in the machine's load
// between two benchmarks does not tilt the ratio. Time: ours; counters: stereobm_ms (its
// mean) and ratio = our total over StereoBM's.
void BM_ColdOursAgainstStereoBM(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const std::optional<ColdTimes> our = runColdChild("ours");
    const std::optional<ColdTimes> their = runColdChild("stereobm");
    if (!our || !their) {
      state.SkipWithError("a cold child failed");
      return;
    }
    state.SetIterationTime(our->wallSeconds);
    ours += our->wallSeconds;
    theirs += their->wallSeconds;
  }
  state.counters["stereobm_ms"] = benchmark::Counter(theirs * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ColdOursAgainstStereoBM)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: the block size (3 is the usual choice for SGBM; 9 matches our radius 4).
void BM_OpenCvStereoSGBM(benchmark::State& state) {
  const cv::Mat left = matOf(scene().images.left), right = matOf(scene().images.right);
  const int block = static_cast<int>(state.range(0));
  const cv::Ptr<cv::StereoSGBM> matcher = cv::StereoSGBM::create(
      0, kDisparities, block, 8 * 3 * block * block, 32 * 3 * block * block, 0, 0, 0, 0, 0,
      cv::StereoSGBM::MODE_SGBM_3WAY);
  cv::Mat disparity;
  for (auto _ : state) {
    matcher->compute(left, right, disparity);
    benchmark::DoNotOptimize(disparity.data);
  }
  setCounters(state, accuracyOf(mapOf(disparity)));
}
BENCHMARK(BM_OpenCvStereoSGBM)
    ->ArgName("block")
    ->Arg(3)
    ->Arg(2 * kRadius + 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

#endif  // STEREOPROBE_BENCH_OPENCV

}  // namespace
