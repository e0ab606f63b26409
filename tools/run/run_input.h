#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/frame_buffer.h"
#include "core/frame_planes.h"
#include "engine/disparity.h"
#include "engine/map_regions.h"
#include "engine/scores.h"
#include "engine/snapshot.h"
#include "io/calibration.h"
#include "io/scene_folder.h"

// What one run of the engine reads, loaded from LEFT RIGHT (with a truth and a calibration) or
// from a scene folder, and the run itself with its scores: stereoprobe-disparity and
// stereoprobe-eval go through the same steps, so a scene gives the same numbers in both.
namespace stereoprobe::tools {

struct Sources {
  std::string left;
  std::string right;
  std::string truthPath;                   // empty: no scores
  std::optional<double> truthScale;
  std::string maskPath;                    // empty: no non-occluded scores
  std::optional<io::Calibration> calibration;
  std::string calibrationName;             // the file it came from, for reasons
  bool wantColours = false;                // the left frame's colours, for a point cloud
};

// Both frames, each in buffers of its own size: the engine's planes for a map, the pair's
// layout for the readouts that read through a SampleView (the cost curve).
struct FramePair {
  FramePlanes left;
  FramePlanes right;
};
struct FrameBufferPair {
  FrameBuffer left;
  FrameBuffer right;
};

// Both frames with the verdicts of the window's load buttons, LEFT's refusal before RIGHT's,
// within the pair's limits; read and decoded side by side. The frames must agree in size: a map
// over frames of two sizes would compare what is not there. "" when loaded, else the reason.
std::string loadFramePair(const std::string& left, const std::string& right, FramePair& frames);
std::string loadFramePair(const std::string& left, const std::string& right, FrameBufferPair& frames);

// A scene folder's files as sources.
Sources sceneSources(const io::SceneFolder& scene);

struct RunInput {
  engine::StereoSnapshot frames;
  std::vector<uint8_t> leftRgb;            // 3 bytes a pixel, bottom row first; when wanted
  std::optional<engine::GroundTruth> truth;
  std::optional<engine::OcclusionMask> mask;
  std::optional<io::Calibration> calibration;
};

// Frames first (LEFT, then RIGHT, as the window's load buttons load them; of one size), then
// the truth and the mask of that size; a calibration that names another width or height than
// the frames' is refused (a calib.txt of the full-size set beside half-size frames). The
// reason is one line naming the file. The frames' planes become the snapshot's; a caller
// loading scene after scene passes the planes of its last snapshot (giveBack) as `reuse`, so
// that their memory is mapped once.
std::variant<RunInput, std::string> loadRunInput(const Sources& sources, FramePair* reuse = nullptr);

// A calibration that names another width or height than the frames' (a calib.txt of the
// full-size set beside half-size frames): the reason, naming the file; "" when it fits.
std::string calibrationProblem(const Sources& sources, int32_t width, int32_t height);

// The parameters of a run over the sources, the map's and the cost curve's alike: the range a
// calibration asks for, 0..ndisp - 1, unless the largest disparity was given. When that range
// makes them invalid ("minimum disparity 30 is above the maximum 16"), the engine's reason and
// where the maximum came from.
std::variant<engine::MatchParams, std::string> paramsFor(const engine::MatchParams& params,
                                                         bool maxDisparityGiven, const Sources& sources);

// What a run computes besides its map and scores.
struct RunAsks {
  bool decisionCosts = false;  // the extras a confidence reads (engine::regionExtras())
  std::optional<engine::RegionRules> regions;  // with a truth: regions, causes, sparsification
};

struct RunResult {
  engine::DisparityResult map;
  double milliseconds = 0;                 // the computation alone
  std::optional<engine::Scores> scores;    // with a truth
  std::optional<engine::Scores> nonOccluded;  // with a truth and a mask
  std::optional<engine::MapRegions> regions;  // asked for, with a truth
  engine::FrameSums left;                  // B + G + R of the left frame, with the regions
};

// The map and its scores; the engine's refusal (invalid parameters) as its reason. Asked for
// regions or the decision costs, the map carries engine::regionExtras().
std::variant<RunResult, std::string> runMap(const RunInput& input, const engine::MatchParams& params,
                                            engine::HolesMode holes,
                                            const engine::ProgressCallback& progress,
                                            int32_t threads = 0, const RunAsks& asks = {});

}  // namespace stereoprobe::tools
