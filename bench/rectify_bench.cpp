// Rectification of a user's pair (stereoprobe_rectify_bench): the generator's 1282 x 1110 scene
// with the right camera turned by 1.5 degrees (and, for two photos, moved up 5 rows), the
// uncalibrated way from the two photos and the calibrated way from the rig's frames with its
// stereo calibration. Goals: 2 s and 0.3 s on the build machine's two cores.
//
// BM_*Rectification measure the layer's call in this process (OpenCV's thread pool and first
// allocations warmed by the first iteration); BM_Cold*Tool start stereoprobe-rectify afresh for
// every iteration, as a user does, and time the whole process: start, read both PNGs, rectify,
// write the folder (counter rectify_ms: the call alone, from the tool's --json).
#include <benchmark/benchmark.h>

#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/core/persistence.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include "child_process.h"
#include "io/map_files.h"
#include "rectify/rectify.h"
#include "tools/samples/scene.h"


namespace {

using namespace stereoprobe;
using bench::besideThisProgram;
using bench::ChildRun;
using bench::runChild;

constexpr int32_t kWidth = 1282;
constexpr int32_t kHeight = 1110;
constexpr double kTurn = 1.5;  // degrees, the right camera about its optical axis
constexpr double kBaseline = 100;

rectify::ColourFrame frameOf(const samples::Image& image) {
  rectify::ColourFrame frame{image.width(), image.height(), std::vector<uint8_t>(size_t(3) * kWidth * kHeight)};
  for (int32_t row = 0; row < image.height(); ++row) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - row);
      uint8_t* out = frame.rgb.data() + 3 * (size_t(row) * size_t(kWidth) + size_t(x));
      out[0] = p.red;
      out[1] = p.green;
      out[2] = p.blue;
    }
  }
  return frame;
}

struct Pair {
  rectify::ColourFrame left;
  rectify::ColourFrame right;
};

Pair turnedPair(int32_t verticalShift) {
  const samples::StereoScene scene = samples::stereoScene({.width = kWidth, .height = kHeight, .seed = 1,
                                                           .maxDisparity = 120, .verticalShift = verticalShift,
                                                           .rightTurn = kTurn});
  return {frameOf(scene.left), frameOf(scene.right)};
}

const Pair& photos() {
  static const Pair pair = turnedPair(5);
  return pair;
}

const Pair& rigFrames() {
  static const Pair pair = turnedPair(0);
  return pair;
}

// The rig that took rigFrames(): focal length W at the centre, no distortion, the right camera
// turned clockwise by kTurn (its frame shows the scene turned the other way), 100 mm apart.
rectify::StereoCalibration rigCalibration() {
  const double a = -kTurn * std::numbers::pi / 180;
  rectify::StereoCalibration c;
  c.leftMatrix = {double(kWidth), 0, (kWidth - 1) / 2.0, 0, double(kWidth), (kHeight - 1) / 2.0, 0, 0, 1};
  c.rightMatrix = c.leftMatrix;
  c.leftDistortion = {0, 0, 0, 0, 0};
  c.rightDistortion = c.leftDistortion;
  c.rotation = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  c.translation = {-kBaseline * std::cos(a), -kBaseline * std::sin(a), 0};
  c.width = kWidth;
  c.height = kHeight;
  return c;
}

void reportFigures(benchmark::State& state, const rectify::Outcome& outcome) {
  if (const auto* refusal = std::get_if<rectify::Refusal>(&outcome)) {
    state.SkipWithError(refusal->reason.c_str());
    return;
  }
  const rectify::Report& report = std::get<rectify::Rectified>(outcome).report;
  state.counters["inliers"] = report.inliers;
  state.counters["dy_p90"] = report.dy90;
}

void BM_UncalibratedRectification1282x1110(benchmark::State& state) {
  const Pair& pair = photos();
  std::optional<rectify::Outcome> outcome;
  for (auto _ : state) outcome = rectify::rectifyUncalibrated(pair.left, pair.right, nullptr);
  reportFigures(state, *outcome);
}
BENCHMARK(BM_UncalibratedRectification1282x1110)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_CalibratedRectification1282x1110(benchmark::State& state) {
  const Pair& pair = rigFrames();
  const rectify::StereoCalibration calibration = rigCalibration();
  std::optional<rectify::Outcome> outcome;
  for (auto _ : state) outcome = rectify::rectifyCalibrated(pair.left, pair.right, calibration, 0, nullptr);
  reportFigures(state, *outcome);
}
BENCHMARK(BM_CalibratedRectification1282x1110)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The tool beside this benchmark's executable, and the inputs it reads, written once.
struct ToolInputs {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("stereoprobe-rectify-bench-" + std::to_string(::getpid()));
  ToolInputs() {
    std::filesystem::create_directories(folder);
    const auto png = [&](const rectify::ColourFrame& frame, const char* name) {
      const QImage picture(frame.rgb.data(), frame.width, frame.height, 3 * frame.width, QImage::Format_RGB888);
      io::writeFileAtomically((folder / name).string(), io::encodePng(picture));
    };
    png(photos().left, "photo0.png");
    png(photos().right, "photo1.png");
    png(rigFrames().left, "rig0.png");
    png(rigFrames().right, "rig1.png");
    rectify::StereoCalibration c = rigCalibration();
    cv::FileStorage storage((folder / "stereo.yml").string(), cv::FileStorage::WRITE);
    storage << "image_width" << kWidth << "image_height" << kHeight;
    storage << "M1" << cv::Mat(3, 3, CV_64F, c.leftMatrix.data()) << "D1" << cv::Mat(c.leftDistortion).t();
    storage << "M2" << cv::Mat(3, 3, CV_64F, c.rightMatrix.data()) << "D2" << cv::Mat(c.rightDistortion).t();
    storage << "R" << cv::Mat(3, 3, CV_64F, c.rotation.data()) << "T" << cv::Mat(3, 1, CV_64F, c.translation.data());
  }
  ~ToolInputs() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string path(const char* name) const { return (folder / name).string(); }
};

const ToolInputs& toolInputs() {
  static const ToolInputs inputs;
  return inputs;
}

// One run of the tool: its wall time and the "ms" of its JSON; nullopt when it failed.
std::optional<std::pair<double, double>> runTool(const std::vector<std::string>& arguments) {
  const std::optional<ChildRun> run = runChild(besideThisProgram("stereoprobe-rectify"), arguments);
  if (!run) return std::nullopt;
  const size_t at = run->out.find("\"ms\": ");
  if (at == std::string::npos) return std::nullopt;
  return std::pair{run->wallSeconds, std::strtod(run->out.c_str() + at + 6, nullptr)};
}

void measureTool(benchmark::State& state, const std::vector<std::string>& arguments) {
  double rectifyMs = 0;
  double worst = 0;
  for (auto _ : state) {
    const auto times = runTool(arguments);
    if (!times) {
      state.SkipWithError("stereoprobe-rectify failed");
      return;
    }
    state.SetIterationTime(times->first);
    rectifyMs += times->second;
    worst = std::max(worst, times->first * 1e3);
  }
  state.counters["rectify_ms"] = benchmark::Counter(rectifyMs, benchmark::Counter::kAvgIterations);
  state.counters["worst_ms"] = worst;
}

void BM_ColdUncalibratedTool(benchmark::State& state) {
  const ToolInputs& in = toolInputs();
  measureTool(state, {in.path("photo0.png"), in.path("photo1.png"), "--out", in.path("out"), "--json"});
}
BENCHMARK(BM_ColdUncalibratedTool)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdCalibratedTool(benchmark::State& state) {
  const ToolInputs& in = toolInputs();
  measureTool(state, {in.path("rig0.png"), in.path("rig1.png"), "--calib", in.path("stereo.yml"), "--out",
                      in.path("out"), "--json"});
}
BENCHMARK(BM_ColdCalibratedTool)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
