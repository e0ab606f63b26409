// One map of the benchmark's scene as the first computation of a fresh process, for
// BM_Cold* in engine_bench.cpp: "ours" (the plain rule, colour, radius 4) or "stereobm"
// (OpenCV's StereoBM, grey, 9 x 9), 160 disparities. The inputs are made before the clock
// starts (our snapshot, OpenCV's grey Mats), so what is measured is the computation alone with
// every page of its own buffers touched for the first time. OpenCV's one-off set-up is done
// before the clock too, which can only favour it: OpenCL is switched off (no device here) and
// its thread pool is started by a parallel loop over nothing of StereoBM's; our threads are
// started inside the measured call, as every run starts them. Prints the wall-clock and the
// process CPU nanoseconds of that one call and the page faults it took.
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/disparity.h"
#include "engine/pair_view.h"
#include "engine/snapshot.h"
#include "engine_scene.h"

#ifdef STEREOPROBE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core/ocl.hpp>
#endif

namespace {

using namespace stereoprobe;

int64_t nanosecondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int64_t minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct Clocks {
  int64_t wall = nanosecondsOf(CLOCK_MONOTONIC);
  int64_t cpu = nanosecondsOf(CLOCK_PROCESS_CPUTIME_ID);
  int64_t faults = minorFaults();
};

int report(const Clocks& start, bool done) {
  const Clocks end;
  if (!done) return 1;
  std::printf("%lld %lld %lld\n", static_cast<long long>(end.wall - start.wall),
              static_cast<long long>(end.cpu - start.cpu),
              static_cast<long long>(end.faults - start.faults));
  return 0;
}

int ours() {
  const bench::Scene& s = bench::scene();
  const engine::StereoSnapshot frames = engine::StereoSnapshot::take(
      engine::sampleViewOf(*s.pair, Side::Left), engine::sampleViewOf(*s.pair, Side::Right));
  const engine::MatchParams params{.radius = bench::kRadius, .minDisparity = 0,
                                   .maxDisparity = bench::kDisparities - 1};
  const Clocks start;
  const engine::Outcome outcome = engine::computeDisparity(frames, params, {}, {}, nullptr, 0);
  return report(start, std::holds_alternative<engine::DisparityResult>(outcome));
}

#ifdef STEREOPROBE_BENCH_OPENCV
int stereoBm() {
  const bench::Scene& s = bench::scene();
  const cv::Mat left = bench::greyOf(s.images.left), right = bench::greyOf(s.images.right);
  cv::ocl::setUseOpenCL(false);
  cv::parallel_for_(cv::Range(0, 64), [](const cv::Range&) {});
  const cv::Ptr<cv::StereoBM> matcher = cv::StereoBM::create(bench::kDisparities, 2 * bench::kRadius + 1);
  cv::Mat disparity;
  const Clocks start;
  matcher->compute(left, right, disparity);
  return report(start, !disparity.empty());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  if (which == "ours") return ours();
#ifdef STEREOPROBE_BENCH_OPENCV
  if (which == "stereobm") return stereoBm();
#endif
  std::fprintf(stderr, "usage: %s ours|stereobm\n", argv[0]);
  return 2;
}
