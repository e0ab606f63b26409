/*
 * Takes a run from file names to scores. loadRunInput decodes the frames, checks them against the
 * calibration, reads truth and mask at the frames' size and moves the planes into a snapshot;
 * paramsFor settles the disparity range; runMap takes both results, computes the map and scores
 * it. The first problem ends a step and comes back as a one-line reason, either a non-empty string
 * or the string side of a variant.
 */
#include "tools/run/run_input.h"

#include <chrono>
#include <utility>

#include "engine/frame_colours.h"
#include "engine/frame_sums.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"

namespace stereoprobe::tools {

namespace {

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string calibrationProblem(const Sources& s, int32_t width, int32_t height) {
  const std::optional<io::Calibration>& c = s.calibration;
  if (!c || (!c->width && !c->height)) return "";
  // A dimension the calibration leaves out takes the frames' own value and so counts as matching.
  // With only width 2880 stated, frames of 1440 x 992 are refused as "2880 x 992" against "1440 x
  // 992".
  if (c->width.value_or(width) == width && c->height.value_or(height) == height) return "";
  return s.calibrationName + " is for frames of " + sizeText(c->width.value_or(width), c->height.value_or(height)) +
         " but " + s.left + " is " + sizeText(width, height);
}

namespace {

// Serves both kinds of pair; it needs only left and right members that loadFrameFiles can fill.
template <typename Pair>
std::string loadBoth(const std::string& leftPath, const std::string& rightPath, Pair& frames) {
  // Both files are loaded before either verdict is looked at, so when both fail the left one's
  // reason is given. After a size mismatch the pair holds two accepted frames that must not be
  // used together.
  const auto [left, right] = io::loadFrameFiles(leftPath, rightPath, frames.left, frames.right);
  if (!left.accepted()) return left.reason;
  if (!right.accepted()) return right.reason;
  if (left.width != right.width || left.height != right.height) {
    return leftPath + " is " + sizeText(left.width, left.height) + " but " + rightPath + " is " +
           sizeText(right.width, right.height) + ": the frames must be of one size";
  }
  return "";
}

}  // namespace

std::string loadFramePair(const std::string& left, const std::string& right, FramePair& frames) {
  return loadBoth(left, right, frames);
}

std::string loadFramePair(const std::string& left, const std::string& right, FrameBufferPair& frames) {
  return loadBoth(left, right, frames);
}

// truthScale and wantColours keep their defaults, as a scene folder does not set them; a caller
// that wants colours sets the flag afterwards.
Sources sceneSources(const io::SceneFolder& scene) {
  Sources s;
  s.left = scene.left;
  s.right = scene.right;
  s.truthPath = scene.truth;
  s.maskPath = scene.mask;
  s.calibration = scene.calibration;
  s.calibrationName = scene.calibrationPath;
  return s;
}

std::variant<RunInput, std::string> loadRunInput(const Sources& sources, FramePair* reuse) {
  FramePair own;
  // Either way the planes are moved out at the end, so after a success a reused pair no longer
  // holds the frames.
  FramePair& frames = reuse != nullptr ? *reuse : own;
  if (std::string problem = loadFramePair(sources.left, sources.right, frames); !problem.empty()) return problem;
  const int32_t width = frames.left.width();
  const int32_t height = frames.left.height();
  // Checked before the truth and the mask are read, so a calibration of another size is the reason
  // reported first.
  if (std::string problem = calibrationProblem(sources, width, height); !problem.empty()) return problem;
  RunInput input;
  input.calibration = sources.calibration;
  const io::TruthSize size{width, height};
  if (!sources.truthPath.empty()) {
    io::TruthLoad truth = io::loadGroundTruthFile(sources.truthPath, {sources.truthScale, size});
    if (!truth.loaded()) return truth.reason;
    input.truth = std::move(truth.truth);
  }
  if (!sources.maskPath.empty()) {
    io::MaskLoad mask = io::loadOcclusionMaskFile(sources.maskPath, size);
    if (!mask.loaded()) return mask.reason;
    input.mask = std::move(mask.mask);
  }
  // Has to come before the next line, which moves the left planes away.
  if (sources.wantColours) input.leftRgb = engine::rgbOf(frames.left);
  input.frames = engine::StereoSnapshot::of(std::move(frames.left), std::move(frames.right));
  return input;
}

std::variant<engine::MatchParams, std::string> paramsFor(const engine::MatchParams& params,
                                                         bool maxDisparityGiven, const Sources& sources) {
  const std::optional<io::Calibration>& calibration = sources.calibration;
  // The caller's parameters go back unchecked here; the engine judges them when the map is
  // computed.
  if (maxDisparityGiven || !calibration || !calibration->ndisp) return params;
  engine::MatchParams p = params;
  // ndisp counts disparities from 0, so 64 makes the largest 63. The result is checked at once,
  // while the reason can still name the calibration as the source.
  p.maxDisparity = *calibration->ndisp - 1;
  if (std::optional<std::string> problem = engine::paramsProblem(p)) {
    return *problem + " (" + sources.calibrationName + " has ndisp " + std::to_string(*calibration->ndisp) +
           "; --max-disparity overrides it)";
  }
  return p;
}

std::variant<RunResult, std::string> runMap(const RunInput& input, const engine::MatchParams& params,
                                            engine::HolesMode holes, const engine::ProgressCallback& progress,
                                            int32_t threads, const RunAsks& asks) {
  // Regions are measured against the truth, so without one the request is dropped and no error is
  // given.
  const bool regions = asks.regions && input.truth;
  const engine::Extras extras = asks.decisionCosts || regions ? engine::regionExtras() : engine::Extras{};
  // The clock brackets the engine's call alone, keeping regions and scoring out of the reported
  // time; a steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  engine::Outcome outcome = engine::computeDisparity(input.frames, params, extras, progress, nullptr, threads);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) return error->reason;
  RunResult run{std::move(std::get<engine::DisparityResult>(outcome)), elapsed.count(), {}, {}, {}, {}};
  if (regions) {
    // Borrowed from input for the call below; null stands for no mask.
    const engine::OcclusionMask* mask = input.mask ? &*input.mask : nullptr;
    run.left = engine::frameSumsOf(input.frames, engine::StereoSnapshot::Frame::Left);
    run.regions = engine::mapRegionsOf(run.left, run.map, *input.truth, mask, *asks.regions, holes);
  }
  if (input.truth) {
    run.scores = engine::scoreMap(run.map.disparity, *input.truth, holes);
    if (input.mask) {
      // The same map and holes mode as above, with the truth reduced to its non-occluded pixels,
      // so the two sets of scores differ only in the pixels counted. A mask without a truth has no
      // effect.
      run.nonOccluded = engine::scoreMap(run.map.disparity, engine::nonOccludedTruth(*input.truth, *input.mask), holes);
    }
  }
  return run;
}

}  // namespace stereoprobe::tools
