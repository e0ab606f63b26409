// stereoprobe-disparity: the comparison table's rule at every pixel, for scripts and batch
// evaluation against ground truth.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/pair_view.h"
#include "engine/scores.h"
#include "engine/snapshot.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/map_files.h"
#include "tools/disparity/options.h"
#include "tools/disparity/report.h"

namespace {

using namespace stereoprobe;

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kMisuse = 2;

int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-disparity: %s\n", reason.c_str());
  return kFailure;
}

// Both frames as the window's load buttons load them: LEFT, then RIGHT. The frames must agree
// in size: a map over frames of two sizes would compare what is not there. "" when loaded.
std::string loadFrames(const tools::Options& o, TStereoPair& pair) {
  initialisePair(pair);
  const FrameVerdict left = io::loadFrameFile(o.left, pair, Side::Left);
  if (!left.accepted()) return left.reason;
  const FrameVerdict right = io::loadFrameFile(o.right, pair, Side::Right);
  if (!right.accepted()) return right.reason;
  if (left.width != right.width || left.height != right.height) {
    return o.left + " is " + std::to_string(left.width) + " x " + std::to_string(left.height) +
           " but " + o.right + " is " + std::to_string(right.width) + " x " +
           std::to_string(right.height) + ": the frames must be of one size";
  }
  return "";
}

// Whole percents on one line of a terminal; nothing when stderr is a file or a pipe, so that
// logs hold results only.
engine::ProgressCallback terminalProgress() {
  if (::isatty(STDERR_FILENO) == 0) return {};
  return [shown = -1](double fraction) mutable {
    const int percent = static_cast<int>(fraction * 100);
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, "\rcomputing the map: %3d %%", percent);
    std::fflush(stderr);
  };
}

// Every output encoded and staged before the first one is renamed into place.
std::string writeOutputs(const tools::Options& o, const engine::DisparityResult& result,
                         const std::optional<engine::GroundTruth>& truth) {
  const auto& map = result.disparity;
  const int32_t w = result.width;
  const int32_t h = result.height;
  io::FileBatch batch;
  auto stage = [&](const std::string& path, auto encode) {
    return path.empty() ? io::WriteVerdict{} : batch.stage(path, encode());
  };
  const io::WriteVerdict verdicts[] = {
      stage(o.outPfm, [&] { return io::encodePfm(map, w, h); }),
      stage(o.outPng16, [&] { return io::encodePng(io::kittiImage(map, w, h)); }),
      stage(o.outColour, [&] {
        return io::encodePng(io::disparityColourImage(map, w, h, o.params.minDisparity,
                                                      o.params.maxDisparity));
      }),
      stage(o.outError, [&] { return io::encodePng(io::errorImage(map, *truth)); }),
  };
  for (const io::WriteVerdict& verdict : verdicts) {
    if (!verdict.written()) return verdict.reason;
  }
  return batch.commit().reason;
}

int printCostCurve(const tools::Options& o, const engine::SampleView& left,
                   const engine::SampleView& right) {
  const engine::PixelCurves curves = engine::pixelCurves(left, right, o.curveX, o.curveY, o.params);
  const std::string text =
      tools::costCurveText(curves.cost, curves.aggregated, o.params.minDisparity);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kFailure;
}

// The map, its files and its report, from frames and truth that are already loaded.
int computeAndReport(const tools::Options& o, const engine::StereoSnapshot& frames,
                     const std::optional<engine::GroundTruth>& truth) {
  const engine::ProgressCallback progress = terminalProgress();
  const auto start = std::chrono::steady_clock::now();
  engine::Outcome outcome = engine::computeDisparity(frames, o.params, {}, progress, nullptr);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (progress) std::fputs("\r                         \r", stderr);
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) return failure(error->reason);
  const auto& result = std::get<engine::DisparityResult>(outcome);

  if (std::string problem = writeOutputs(o, result, truth); !problem.empty()) return failure(problem);
  std::optional<engine::Scores> scores;
  if (truth) scores = engine::scoreMap(result.disparity, *truth, o.holes);
  const tools::RunFacts facts{result.width, result.height, o.params,
                              tools::validPercent(result.disparity), elapsed.count()};
  if (!o.json) {
    std::fputs(tools::summaryText(facts, scores, o.holes).c_str(), stderr);
    return kDone;
  }
  const std::string json = tools::jsonReport(facts, scores);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kFailure;
}

int run(const tools::Options& o) {
  PairPtr pair = allocateZeroedPair();
  if (std::string problem = loadFrames(o, *pair); !problem.empty()) return failure(problem);
  const engine::SampleView left = engine::sampleViewOf(*pair, Side::Left);
  const engine::SampleView right = engine::sampleViewOf(*pair, Side::Right);
  if (o.costCurve) return printCostCurve(o, left, right);

  std::optional<engine::GroundTruth> truth;
  if (!o.truthPath.empty()) {
    io::TruthLoad load = io::loadGroundTruthFile(
        o.truthPath, {o.truthScale, io::TruthSize{left.width, left.height}});
    if (!load.loaded()) return failure(load.reason);
    truth = std::move(load.truth);
  }
  const engine::StereoSnapshot frames = engine::StereoSnapshot::take(left, right);
  pair.reset();  // the snapshot holds all the engine reads
  return computeAndReport(o, frames, truth);
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ParsedCommandLine parsed =
      tools::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.request) {
    case tools::Request::Help:
      std::fputs(tools::kUsage, stdout);
      std::fputs(tools::kHelp, stdout);
      return kDone;
    case tools::Request::Version:
      std::fputs("stereoprobe-disparity " STEREOPROBE_VERSION "\n", stdout);
      return kDone;
    case tools::Request::Misuse:
      std::fprintf(stderr, "stereoprobe-disparity: %s\n", parsed.problem.c_str());
      std::fputs(tools::kUsage, stderr);
      return kMisuse;
    case tools::Request::Run:
      break;
  }
  try {
    return run(parsed.options);
  } catch (const std::bad_alloc&) {
    return failure("not enough memory");
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}
