// stereoprobe-disparity as a user meets it: each iteration runs the tool as a fresh child
// process on a pair of files (start, read both frames, compute, write nothing, exit), and, when
// CMake found OpenCV, OpenCV's compute on the same frames in this process right after, so that
// a change of the machine's load falls on both. OpenCV's set-up is done before the first
// iteration and its buffers stay warm from one iteration to the next, which favours it.
//
// The generator's scene (slanted ground, wall, objects, plain parts, occlusions; disparities up
// to 150) at 1282 x 1110 and at 2048 x 1536, as PNG and as BMP, 160 disparities: the plain rule
// at radius 4 against StereoBM (grey, 9 x 9), census + SGM-8 at radius 0 against StereoSGBM
// 3-way (colour, block 3, P1 = 8 x 3 x 9, P2 = 32 x 3 x 9).
//
// Time: the mean wall time of our whole process (Google Benchmark's). Counters, medians over
// the iterations: process_ms = our whole process; ms = the tool's own computation (its --json
// "ms"); beyond_ms = the whole process minus that (start, reading and decoding both frames,
// exit); opencv_ms; ratio = median ms over median opencv_ms; worst = the largest ratio of one
// iteration's ms to the OpenCV time taken right after it.
//
// The "_spaced" cases wait 3 s before each child, as a user's runs are spaced: on the virtual
// machine we measure on, memory freed for more than about 2 s has gone back to the host, and a
// fresh process then meets it cold (runs back to back meet the memory the last one freed).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "tools/samples/bmp_writer.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/scene.h"

#ifdef STEREOPROBE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#endif

namespace {

using namespace stereoprobe;

constexpr int32_t kMaxDisparity = 159;  // 160 values, a multiple of 16 as OpenCV wants
constexpr int32_t kIterations = 7;

enum class Method { PlainRule, CensusSgm8 };

struct Frames {
  explicit Frames(int32_t width, int32_t height)
      : scene(samples::stereoScene({.width = width, .height = height, .seed = 1, .maxDisparity = 150})) {}
  samples::StereoScene scene;
  std::string folder;
};

// The scene of one size, written once as left.png, right.png, left.bmp and right.bmp into a
// folder of the system's temporary folder.
const Frames& framesOf(int32_t width, int32_t height) {
  static std::vector<std::unique_ptr<Frames>> written;
  for (const auto& frames : written) {
    if (frames->scene.left.width() == width && frames->scene.left.height() == height) return *frames;
  }
  auto frames = std::make_unique<Frames>(width, height);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("stereoprobe-process-bench-" + std::to_string(::getpid()) +
                                        "-" + std::to_string(width));
  std::filesystem::create_directories(folder);
  frames->folder = folder.string();
  samples::writeFile(frames->folder + "/left.bmp", samples::encodeBmp(frames->scene.left));
  samples::writeFile(frames->folder + "/right.bmp", samples::encodeBmp(frames->scene.right));
  samples::writeFile(frames->folder + "/left.png",
                     samples::encodeWithQt(samples::toQImage(frames->scene.left), "png"));
  samples::writeFile(frames->folder + "/right.png",
                     samples::encodeWithQt(samples::toQImage(frames->scene.right), "png"));
  written.push_back(std::move(frames));
  return *written.back();
}

// Removes the written frames when the benchmarks end.
struct Cleanup {
  ~Cleanup() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("stereoprobe-process-bench-" + std::to_string(::getpid()) + "-", 0) == 0) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }
} gCleanup;

std::vector<std::string> argumentsOf(Method method) {
  if (method == Method::PlainRule) return {"--radius", "4"};
  return {"--cost", "census", "--radius", "0", "--aggregation", "sgm8"};
}

// The "ms" of the tool's one-line JSON report; nullopt when it has none.
std::optional<double> millisecondsOf(const std::string& json) {
  const size_t at = json.find("\"ms\": ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(json.c_str() + at + 6, nullptr);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

#ifdef STEREOPROBE_BENCH_OPENCV

// OpenCV's rows run top first; our frames bottom first.
cv::Mat matOf(const samples::Image& image, bool grey) {
  cv::Mat mat(image.height(), image.width(), grey ? CV_8UC1 : CV_8UC3);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - y);
      if (grey) {
        mat.at<uint8_t>(y, x) = uint8_t((299 * p.red + 587 * p.green + 114 * p.blue + 500) / 1000);
      } else {
        mat.at<cv::Vec3b>(y, x) = {p.blue, p.green, p.red};
      }
    }
  }
  return mat;
}

// OpenCV's matcher for a method on the scene's frames, set up, and its compute timed.
class Reference {
 public:
  Reference(Method method, const samples::StereoScene& scene)
      : m_left(matOf(scene.left, method == Method::PlainRule)),
        m_right(matOf(scene.right, method == Method::PlainRule)) {
    cv::ocl::setUseOpenCL(false);
    cv::setNumThreads(int(std::thread::hardware_concurrency()));
    if (method == Method::PlainRule) {
      m_matcher = cv::StereoBM::create(kMaxDisparity + 1, 9);
    } else {
      m_matcher = cv::StereoSGBM::create(0, kMaxDisparity + 1, 3, 8 * 3 * 9, 32 * 3 * 9, 0, 0, 0, 0,
                                         0, cv::StereoSGBM::MODE_SGBM_3WAY);
    }
    compute();  // OpenCV's own start-up is not counted
  }

  double compute() {
    const auto start = std::chrono::steady_clock::now();
    m_matcher->compute(m_left, m_right, m_disparity);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  cv::Mat m_left, m_right, m_disparity;
  cv::Ptr<cv::StereoMatcher> m_matcher;
};

#endif  // STEREOPROBE_BENCH_OPENCV

void BM_Process(benchmark::State& state, Method method, int32_t width, int32_t height, const char* form,
                std::chrono::seconds pause) {
  const Frames& frames = framesOf(width, height);
  const std::string tool = bench::besideThisProgram("stereoprobe-disparity");
  std::vector<std::string> arguments = {frames.folder + "/left." + form, frames.folder + "/right." + form,
                                        "--max-disparity", std::to_string(kMaxDisparity)};
  for (const std::string& argument : argumentsOf(method)) arguments.push_back(argument);
  arguments.push_back("--json");
#ifdef STEREOPROBE_BENCH_OPENCV
  Reference reference(method, frames.scene);
#endif
  std::vector<double> walls, computations, beyond, theirs, ratios;
  for (auto _ : state) {
    std::this_thread::sleep_for(pause);  // outside the iteration's time, which is the child's
    const std::optional<bench::ChildRun> run = bench::runChild(tool, arguments);
    const std::optional<double> ms = run ? millisecondsOf(run->out) : std::nullopt;
    if (!ms) {
      state.SkipWithError("stereoprobe-disparity failed");
      return;
    }
    state.SetIterationTime(run->wallSeconds);
    walls.push_back(run->wallSeconds * 1e3);
    computations.push_back(*ms);
    beyond.push_back(run->wallSeconds * 1e3 - *ms);
#ifdef STEREOPROBE_BENCH_OPENCV
    theirs.push_back(reference.compute());
    ratios.push_back(*ms / theirs.back());
#endif
  }
  state.counters["process_ms"] = median(walls);
  state.counters["ms"] = median(computations);
  state.counters["beyond_ms"] = median(beyond);
  if (!theirs.empty()) {
    state.counters["opencv_ms"] = median(theirs);
    state.counters["ratio"] = median(computations) / median(theirs);
    state.counters["worst"] = *std::max_element(ratios.begin(), ratios.end());
  }
}

}  // namespace

// Each case: kIterations fresh processes, the wall time of each the iteration's time.
constexpr std::chrono::seconds kBackToBack{0};
constexpr std::chrono::seconds kSpaced{3};
#define STEREOPROBE_REGISTER(method, name)                                                          \
  BENCHMARK_CAPTURE(BM_Process, name##_1282x1110_png, method, 1282, 1110, "png", kBackToBack)       \
      ->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);                  \
  BENCHMARK_CAPTURE(BM_Process, name##_1282x1110_bmp, method, 1282, 1110, "bmp", kBackToBack)       \
      ->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);                  \
  BENCHMARK_CAPTURE(BM_Process, name##_2048x1536_png, method, 2048, 1536, "png", kBackToBack)       \
      ->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);                  \
  BENCHMARK_CAPTURE(BM_Process, name##_2048x1536_bmp, method, 2048, 1536, "bmp", kBackToBack)       \
      ->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);                  \
  BENCHMARK_CAPTURE(BM_Process, name##_1282x1110_png_spaced, method, 1282, 1110, "png", kSpaced)    \
      ->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond)

STEREOPROBE_REGISTER(Method::PlainRule, plain_rule_r4);
STEREOPROBE_REGISTER(Method::CensusSgm8, census_sgm8);
