// stereoprobe-disparity: the comparison table's rule at every pixel, for scripts and batch
// evaluation against ground truth.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/confidence.h"
#include "engine/cost_curve.h"
#include "engine/depth.h"
#include "engine/disparity.h"
#include "engine/pair_view.h"
#include "engine/rectification.h"
#include "engine/scores.h"
#include "engine/snapshot.h"
#include "io/calibration.h"
#include "io/frame_decoder.h"
#include "io/map_files.h"
#include "io/ply_file.h"
#include "io/scene_folder.h"
#include "tools/disparity/options.h"
#include "tools/run/report.h"
#include "tools/run/run_input.h"

namespace {

using namespace stereoprobe;

// Exit statuses: misuse has its own, so a script can tell a wrong command line from a run that
// failed.
constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kMisuse = 2;

// Prints the reason and returns the exit status, so a caller can report and leave in one return
// statement.
int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-disparity: %s\n", reason.c_str());
  return kFailure;
}

int misuse(const std::string& problem) {
  std::fprintf(stderr, "stereoprobe-disparity: %s\n", problem.c_str());
  std::fputs(tools::kUsage, stderr);
  return kMisuse;
}

// Whole percents on one line of a terminal; nothing when stderr is a file or a pipe, so that
// logs hold results only.
engine::ProgressCallback terminalProgress() {
  // An empty callback tests false; computeAndReport relies on that to skip wiping a progress line
  // that was never drawn.
  if (::isatty(STDERR_FILENO) == 0) return {};
  // The lambda remembers the last percent it printed and writes only on a change: 0.374 prints 37,
  // and a following 0.379 prints nothing. Starting at -1 lets 0 % appear.
  return [shown = -1](double fraction) mutable {
    const int percent = static_cast<int>(fraction * 100);
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, "\rcomputing the map: %3d %%", percent);
    std::fflush(stderr);
  };
}

// Every output encoded and staged before the first one is renamed into place.
std::string writeOutputs(const tools::Options& o, const engine::MatchParams& params,
                         const tools::RunResult& run, const tools::RunInput& input) {
  const engine::DisparityResult& result = run.map;
  const auto& map = result.disparity;
  const std::optional<engine::GroundTruth>& truth = input.truth;
  // Only read for depth and points, which run() allows only with a camera.
  const engine::Camera camera = input.calibration ? input.calibration->camera.value_or(engine::Camera{}) : engine::Camera{};
  const int32_t w = result.width;
  const int32_t h = result.height;
  io::FileBatch batch;
  // An empty path means the output was not asked for. Its encoder is then not called, which keeps
  // the dereferences of `truth` and `run.regions` below from running when that data is absent. The
  // default verdict has to count as written, or the loop below would return before the commit.
  auto stage = [&](const std::string& path, auto encode) {
    return path.empty() ? io::WriteVerdict{} : batch.stage(path, encode());
  };
  // A braced list is evaluated left to right, so files are staged in this order. A failed stage
  // does not stop the later ones; the loop afterwards returns the reason of the first that failed.
  const io::WriteVerdict verdicts[] = {
      stage(o.outPfm, [&] { return io::encodePfm(map, w, h); }),
      stage(o.outPng16, [&] { return io::encodePng(io::kittiImage(map, w, h)); }),
      stage(o.outColour, [&] {
        return io::encodePng(io::disparityColourImage(map, w, h, params.minDisparity,
                                                      params.maxDisparity));
      }),
      stage(o.outError, [&] { return io::encodePng(io::errorImage(map, *truth)); }),
      stage(o.outDepth, [&] { return io::encodePfm(engine::depthMap(map, w, h, camera), w, h); }),
      stage(o.outPly, [&] {
        return io::encodePly(engine::pointCloud(map, w, h, camera, input.leftRgb),
                             o.plyAscii ? io::PlyForm::Ascii : io::PlyForm::BinaryLittleEndian);
      }),
      stage(o.outCauses, [&] { return io::encodePng(io::causeImage(run.regions->causes, run.left)); }),
      stage(o.outConfidence, [&] {
        // Needs the decision costs, which computeAndReport asks runMap for only when this path is
        // set.
        return io::encodePfm(engine::confidenceMap(o.confidence, engine::decisionCostsOf(result)), w, h);
      }),
  };
  for (const io::WriteVerdict& verdict : verdicts) {
    if (!verdict.written()) return verdict.reason;
  }
  // An empty reason means success to the caller.
  return batch.commit().reason;
}

// The curves over the range the map would take, from frames loaded as the map's are.
int printCostCurve(const tools::Options& o, const engine::MatchParams& params, const tools::Sources& sources) {
  tools::FrameBufferPair frames;
  if (std::string problem = tools::loadFramePair(sources.left, sources.right, frames); !problem.empty()) {
    return failure(problem);
  }
  const engine::SampleView left = engine::sampleViewOf(frames.left);
  const engine::SampleView right = engine::sampleViewOf(frames.right);
  // The calibration is checked against the left frame's size, which is known only once the frames
  // are loaded.
  if (std::string problem = tools::calibrationProblem(sources, left.width, left.height); !problem.empty()) {
    return failure(problem);
  }
  const engine::PixelCurves curves = engine::pixelCurves(left, right, o.curveX, o.curveY, params);
  const std::string text = tools::costCurveText(curves.cost, curves.aggregated, params.minDisparity);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Buffered output can fail as late as the flush, for instance on a full disk, so the flush
  // decides the exit status.
  return std::fflush(stdout) == 0 ? kDone : kFailure;
}

// The rectification figures, and the calibration's own beside them.
std::optional<std::string> addRectification(const tools::Options& o, const engine::MatchParams& params,
                                            const tools::RunInput& input, tools::ReportExtras& extras) {
  // No value means no problem, whether the check passed or was not requested; a returned string is
  // the reason for failing.
  if (!o.checkRectification) return std::nullopt;
  const engine::RectificationParams check{params.radius, params.minDisparity, params.maxDisparity,
                                          o.maxVerticalOffset};
  engine::RectificationOutcome outcome = engine::checkRectification(input.frames, check, {}, nullptr);
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) return error->reason;
  extras.rectification = std::move(std::get<engine::RectificationReport>(outcome));
  if (input.calibration) {
    extras.calibrationDyavg = input.calibration->dyavg;
    extras.calibrationDymax = input.calibration->dymax;
  }
  return std::nullopt;
}

// The map, its files and its report, from what is already loaded.
int computeAndReport(const tools::Options& o, const engine::MatchParams& params, const tools::RunInput& input) {
  // The KITTI form stores a disparity times 256 in 16 bits: 255 x 256 = 65280 fits, 256 x 256 =
  // 65536 does not. The maximum may come from the calibration, so it is tested here, after that
  // has been read.
  if (!o.outPng16.empty() && params.maxDisparity > 255) {
    return failure("--png16 holds disparities 0..255 only; the calibration's range is 0.." +
                   std::to_string(params.maxDisparity));
  }
  // Refused before the map is computed. For --error-image this is also what lets writeOutputs
  // dereference the truth. The first option asked for, in the order listed, is the one named.
  if (!input.truth) {
    for (const auto& [asked, option] : {std::pair{!o.outError.empty(), "--error-image"},
                                        std::pair{o.regions, "--regions"}, std::pair{!o.outCauses.empty(), "--cause-image"}}) {
      if (asked) return failure(std::string(option) + " needs a ground truth; " + o.scene + " has none");
    }
  }
  const engine::ProgressCallback progress = terminalProgress();
  tools::RunAsks asks;
  asks.decisionCosts = !o.outConfidence.empty();
  // Either request needs the regions computed: --cause-image alone still makes writeOutputs read
  // them, though the report includes them only with --regions.
  if (o.regions || !o.outCauses.empty()) asks.regions = o.regionRules;
  auto run = tools::runMap(input, params, o.holes, progress, 0, asks);
  // The spaces cover the 24 characters of "computing the map: 100 %", and the second carriage
  // return lets the next message start at the left edge. This comes before the error test so that
  // a failure message is not mixed with the progress line.
  if (progress) std::fputs("\r                         \r", stderr);
  if (const auto* problem = std::get_if<std::string>(&run)) return failure(*problem);
  const tools::RunResult& result = std::get<tools::RunResult>(run);

  tools::ReportExtras extras;
  extras.nonOccluded = result.nonOccluded;
  // Checked before writeOutputs, so a failed check leaves no output files behind.
  if (auto problem = addRectification(o, params, input, extras)) return failure(*problem);
  if (o.regions) {
    // A pointer into `result`, which must therefore outlive the report texts built from `extras`
    // below.
    extras.regions = &*result.regions;
    extras.badThreshold = o.regionRules.badThreshold;
  }
  // The files come before the report, so a run that could not write them prints no results.
  if (std::string problem = writeOutputs(o, params, result, input); !problem.empty()) return failure(problem);
  const tools::RunFacts facts{result.map.width, result.map.height, params,
                              tools::validPercent(result.map.disparity), result.milliseconds};
  // The readable summary goes to stderr; stdout carries the report only when JSON was asked for.
  if (!o.json) {
    std::fputs(tools::summaryText(facts, result.scores, o.holes, extras).c_str(), stderr);
    return kDone;
  }
  const std::string json = tools::jsonReport(facts, result.scores, extras);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kFailure;
}

// The files a run reads: LEFT RIGHT with --gt and --calib, or a scene folder's.
std::variant<tools::Sources, std::string> sourcesOf(const tools::Options& o) {
  tools::Sources sources;
  // A scene folder takes precedence: when one is named, the separate frame, truth and calibration
  // paths are not looked at here.
  if (!o.scene.empty()) {
    io::SceneOpen scene = io::openSceneFolder(o.scene);
    if (!scene.opened()) return scene.reason;
    sources = tools::sceneSources(*scene.scene);
  } else {
    sources.left = o.left;
    sources.right = o.right;
    sources.truthPath = o.truthPath;
    sources.truthScale = o.truthScale;
    if (!o.calibrationPath.empty()) {
      io::CalibrationLoad calibration = io::loadCalibrationFile(o.calibrationPath);
      if (!calibration.loaded()) return calibration.reason;
      sources.calibration = std::move(calibration.calibration);
      sources.calibrationName = o.calibrationPath;
    }
  }
  // Only the point cloud uses the left frame's colours, so they are requested for --ply alone.
  sources.wantColours = !o.outPly.empty();
  return sources;
}

// Depth and points need the left camera, which a calib.txt that gives a range alone lacks.
std::string geometryProblem(const tools::Options& o, const tools::Sources& sources) {
  if (!sources.calibration || sources.calibration->camera) return "";
  // Checked in this order, so with both outputs requested the message names --depth-out.
  const std::pair<const std::string*, const char*> needing[] = {{&o.outDepth, "--depth-out"}, {&o.outPly, "--ply"}};
  for (const auto& [path, option] : needing) {
    if (!path->empty()) {
      return sources.calibrationName + " has no geometry (no cam0, doffs or baseline, only a range): " +
             option + " needs them";
    }
  }
  return "";
}

// The range is judged once the calibration is read, before any frame is: a --min-disparity
// above a calibration's ndisp - 1 is the arguments' mistake, as it is with --max-disparity.
int run(const tools::Options& o) {
  const auto found = sourcesOf(o);
  if (const auto* problem = std::get_if<std::string>(&found)) return failure(*problem);
  // `sources` and `params` refer into the variants `found` and `ranged`, so both variants must
  // stay alive until the run ends.
  const tools::Sources& sources = std::get<tools::Sources>(found);
  const auto ranged = tools::paramsFor(o.params, o.maxDisparityGiven, sources);
  if (const auto* problem = std::get_if<std::string>(&ranged)) return misuse(*problem);
  const engine::MatchParams& params = std::get<engine::MatchParams>(ranged);
  // Leaves before the geometry check and loadRunInput: the curve loads its own two frames and
  // writes none of the output files.
  if (o.costCurve) return printCostCurve(o, params, sources);
  // Comes before loadRunInput, so an output that cannot be made is refused without decoding any
  // frame.
  if (std::string problem = geometryProblem(o, sources); !problem.empty()) return failure(problem);
  auto input = tools::loadRunInput(sources);
  if (const auto* problem = std::get_if<std::string>(&input)) return failure(*problem);
  return computeAndReport(o, params, std::get<tools::RunInput>(input));
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ParsedCommandLine parsed =
      tools::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Requested help goes to stdout with status 0, while misuse sends the usage to stderr with
  // status 2. Only Run leaves the switch.
  switch (parsed.request) {
    case tools::Request::Help:
      std::fputs(tools::kUsage, stdout);
      std::fputs(tools::kHelp.c_str(), stdout);
      return kDone;
    case tools::Request::Version:
      // STEREOPROBE_VERSION must expand to a string literal, since it is joined to its neighbours
      // at compile time.
      std::fputs("stereoprobe-disparity " STEREOPROBE_VERSION "\n", stdout);
      return kDone;
    case tools::Request::Misuse:
      return misuse(parsed.problem);
    case tools::Request::Run:
      break;
  }
  try {
    // Failures below arrive either as returned reasons or as exceptions; both end in failure(),
    // with the same prefix and status. std::bad_alloc is caught first because it derives from
    // std::exception, whose handler would otherwise take it and print its what() text.
    return run(parsed.options);
  } catch (const std::bad_alloc&) {
    return failure("not enough memory");
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}
