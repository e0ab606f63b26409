// disparity() called from Python against the engine alone, in one process and one run: the
// benchmark embeds the interpreter, imports the module from build/python and hands it NumPy
// arrays of the engine benchmarks' 1282 x 1110 pair, 160 disparities (plain rule at radius 4,
// census + SGM-8 at radius 0). The references are the engine's own work on the same arrays'
// memory: the snapshot taken from the 8-bit frames and the map (BM_EngineAlone), and the map
// alone from a ready snapshot (BM_EngineMapOnly). Goal: BM_PythonDisparity <= 1.05 x
// BM_EngineAlone. Run the three in turn, repeated, and read the medians and the worst runs:
//   stereoprobe_python_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// Counter numpy_bytes: what Python allocated during one call (tracemalloc sees NumPy's arrays)
// beyond the map it returns; 0 when the frames are not copied.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/disparity.h"
#include "engine/pixel_view.h"
#include "engine/snapshot.h"
#include "engine_scene.h"

namespace {

namespace py = pybind11;
using namespace stereoprobe;
using namespace py::literals;

enum Method : int64_t { kPlain = 0, kCensusSgm8 = 1 };
enum Frames : int64_t { kPacked = 0, kStrided = 1 };

engine::MatchParams paramsOf(int64_t method) {
  engine::MatchParams params{.radius = bench::kRadius, .maxDisparity = bench::kDisparities - 1};
  if (method == kCensusSgm8) {
    params.radius = 0;
    params.cost = engine::CostKind::Census;
    params.aggregation = engine::Aggregation::Sgm8;
  }
  return params;
}

py::dict keywordsOf(int64_t method) {
  const engine::MatchParams p = paramsOf(method);
  py::dict keywords("max_disparity"_a = p.maxDisparity, "radius"_a = p.radius);
  if (method == kCensusSgm8) {
    keywords["cost"] = "census";
    keywords["aggregation"] = "sgm8";
  }
  return keywords;
}

// A frame as cv2.imread gives it: (H, W, 3) B, G, R, top row first; with kStrided every other
// column of a picture twice as wide, which the module reads where it lies as well.
py::array arrayOf(const samples::Image& image, int64_t frames) {
  const py::ssize_t step = frames == kStrided ? 2 : 1;
  py::array_t<uint8_t> wide({py::ssize_t(image.height()), py::ssize_t(image.width()) * step, py::ssize_t(3)});
  for (int32_t v = 0; v < image.height(); ++v) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - v);
      uint8_t* out = wide.mutable_data(v, x * step, 0);
      out[0] = p.blue;
      out[1] = p.green;
      out[2] = p.red;
    }
  }
  if (step == 1) return wide;
  return wide[py::make_tuple(py::ellipsis(), py::slice(0, {}, step), py::slice(0, {}, 1))];
}

struct Arrays {
  py::array left;
  py::array right;
};

const Arrays& arrays(int64_t frames) {
  static const Arrays packed{arrayOf(bench::scene().images.left, kPacked), arrayOf(bench::scene().images.right, kPacked)};
  static const Arrays strided{arrayOf(bench::scene().images.left, kStrided),
                              arrayOf(bench::scene().images.right, kStrided)};
  return frames == kStrided ? strided : packed;
}

engine::PixelView viewOf(const py::array& frame) {
  return {static_cast<const uint8_t*>(frame.data()), int32_t(frame.shape(1)), int32_t(frame.shape(0)),
          frame.strides(0), frame.strides(1), frame.strides(2)};
}

double worst(const std::vector<double>& runs) { return *std::max_element(runs.begin(), runs.end()); }

void BM_EngineAlone(benchmark::State& state) {
  const Arrays& frames = arrays(kPacked);
  const engine::MatchParams params = paramsOf(state.range(0));
  for (auto _ : state) {
    const engine::StereoSnapshot snapshot = engine::StereoSnapshot::ofPixels(viewOf(frames.left), viewOf(frames.right));
    engine::Outcome outcome = engine::computeDisparity(snapshot, params, {}, {}, nullptr);
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_EngineMapOnly(benchmark::State& state) {
  const Arrays& frames = arrays(kPacked);
  const engine::MatchParams params = paramsOf(state.range(0));
  const engine::StereoSnapshot snapshot = engine::StereoSnapshot::ofPixels(viewOf(frames.left), viewOf(frames.right));
  for (auto _ : state) {
    engine::Outcome outcome = engine::computeDisparity(snapshot, params, {}, {}, nullptr);
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_PythonDisparity(benchmark::State& state) {
  const Arrays& frames = arrays(state.range(1));
  const py::object disparity = py::module_::import("stereoprobe").attr("disparity");
  const py::dict keywords = keywordsOf(state.range(0));
  const py::module_ tracemalloc = py::module_::import("tracemalloc");
  for (auto _ : state) {
    py::object map = disparity(frames.left, frames.right, **keywords);
    benchmark::DoNotOptimize(map.ptr());
  }
  // Once more, outside the timing, with tracemalloc on: it slows every allocation Python makes.
  tracemalloc.attr("start")();
  const auto before = tracemalloc.attr("get_traced_memory")()[py::int_(0)].cast<int64_t>();
  py::array map = disparity(frames.left, frames.right, **keywords);
  const auto peak = tracemalloc.attr("get_traced_memory")()[py::int_(1)].cast<int64_t>();
  tracemalloc.attr("stop")();
  state.counters["numpy_bytes"] = double(peak - before - int64_t(map.nbytes()));
}

// Wall time, and the CPU time of the whole process: the module's work runs on threads of its own.
void measured(benchmark::internal::Benchmark* runs) {
  runs->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->ComputeStatistics("worst", worst);
}

BENCHMARK(BM_EngineAlone)->Apply(measured)->ArgName("method")->Arg(kPlain)->Arg(kCensusSgm8);
BENCHMARK(BM_EngineMapOnly)->Apply(measured)->ArgName("method")->Arg(kPlain)->Arg(kCensusSgm8);
BENCHMARK(BM_PythonDisparity)
    ->Apply(measured)
    ->ArgNames({"method", "frames"})
    ->Args({kPlain, kPacked})
    ->Args({kCensusSgm8, kPacked})
    ->Args({kPlain, kStrided});

}  // namespace

int main(int argc, char** argv) {
  const py::scoped_interpreter python;
  py::module_::import("sys").attr("path").attr("insert")(0, STEREOPROBE_PYTHON_DIR);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
