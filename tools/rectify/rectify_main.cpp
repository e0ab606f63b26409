// stereoprobe-rectify: a user's own pair (two photos, or a rig's frames with its stereo
// calibration) rectified and written as a scene folder the other tools and the window open.
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/pair_view.h"
#include "io/frame_decoder.h"
#include "rectify/colour_frame.h"
#include "rectify/rectify.h"
#include "rectify/scene_writer.h"
#include "rectify/stereo_calibration.h"
#include "tools/rectify/options.h"
#include "tools/rectify/report.h"

namespace {

using namespace stereoprobe;
namespace rectify = stereoprobe::rectify;
using tools::rectify::Options;

// The exit statuses the help text promises; a change here has to be made there too.
constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kMisuse = 2;

// Returns the status as well as printing the reason, so a caller can leave with a single return
// statement.
int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-rectify: %s\n", reason.c_str());
  return kFailure;
}

struct Frames {
  rectify::ColourFrame left;
  rectify::ColourFrame right;
};

// Each frame as the window's load buttons load it, copied out of the pair right after its load,
// at its own size: the rectification itself judges two sizes.
std::variant<Frames, std::string> loadFrames(const Options& o) {
  // A refused frame ends the load and the variant then carries its reason. The left frame is tried
  // first, so with two bad files the left one's reason is reported.
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  Frames frames;
  const FrameVerdict left = io::loadFrameFile(o.left, *pair, Side::Left);
  if (!left.accepted()) return left.reason;
  frames.left = rectify::colourFrameOf(engine::sampleViewOf(*pair, Side::Left));
  const FrameVerdict right = io::loadFrameFile(o.right, *pair, Side::Right);
  if (!right.accepted()) return right.reason;
  frames.right = rectify::colourFrameOf(engine::sampleViewOf(*pair, Side::Right));
  return frames;
}

// Loads, rectifies, writes, then reports, leaving at the first failure with its reason. The folder
// is written only after the rectification has succeeded, and the report follows the write, so
// figures are printed only for a scene that was written.
int run(const Options& o) {
  auto loaded = loadFrames(o);
  if (const auto* problem = std::get_if<std::string>(&loaded)) return failure(*problem);
  const Frames& frames = std::get<Frames>(loaded);
  std::optional<rectify::StereoCalibration> calibration;
  if (!o.calibrationPath.empty()) {
    rectify::StereoCalibrationLoad load = rectify::loadStereoCalibrationFile(o.calibrationPath);
    if (!load.loaded()) return failure(load.reason);
    calibration = std::move(load.calibration);
  }
  // The clock covers the rectification alone, neither the decoding before it nor the writing after
  // it.
  const auto start = std::chrono::steady_clock::now();
  const rectify::Outcome outcome =
      calibration ? rectify::rectifyCalibrated(frames.left, frames.right, *calibration, o.alpha, nullptr)
                  : rectify::rectifyUncalibrated(frames.left, frames.right, nullptr);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (const auto* refusal = std::get_if<rectify::Refusal>(&outcome)) return failure(refusal->reason);
  const rectify::Rectified& rectified = std::get<rectify::Rectified>(outcome);
  if (const io::WriteVerdict written = rectify::writeRectifiedScene(o.out, rectified); !written.written()) {
    return failure(written.reason);
  }
  // The summary goes to stderr; with --json the object goes to stdout by itself, so it can be
  // piped into another program.
  if (!o.json) {
    std::fputs(tools::rectify::summaryText(rectified, elapsed.count(), o.out).c_str(), stderr);
    return kDone;
  }
  const std::string json = tools::rectify::jsonReport(rectified, elapsed.count());
  std::fwrite(json.data(), 1, json.size(), stdout);
  // stdout may be buffered, so a full disk can show only at the flush; its result becomes the exit
  // status.
  return std::fflush(stdout) == 0 ? kDone : kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::rectify::ParsedCommandLine parsed =
      tools::rectify::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.request) {
    case tools::rectify::Request::Help:
      std::fputs(tools::rectify::kUsage, stdout);
      std::fputs(tools::rectify::kHelp, stdout);
      return kDone;
    case tools::rectify::Request::Version:
      // Adjacent literals are joined at compile time, so STEREOPROBE_VERSION has to be a string
      // literal.
      std::fputs("stereoprobe-rectify " STEREOPROBE_VERSION "\n", stdout);
      return kDone;
    case tools::rectify::Request::Misuse:
      std::fprintf(stderr, "stereoprobe-rectify: %s\n", parsed.problem.c_str());
      std::fputs(tools::rectify::kUsage, stderr);
      return kMisuse;
    // The one request that leaves the switch; the others have returned their status by then.
    case tools::rectify::Request::Run:
      break;
  }
  // bad_alloc derives from std::exception and handlers are tried in order, so it has to come first
  // to get its own message.
  try {
    return run(parsed.options);
  } catch (const std::bad_alloc&) {
    return failure("not enough memory");
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}
