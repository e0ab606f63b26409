#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/run/run_input.h"
#include "tools/eval/results.h"
#include "tools/run/method_options.h"

namespace stereoprobe::tools {

// A scene folder and its name in the table.
struct SceneToEvaluate {
  std::string folder;
  std::string name;  // the scene column: the path below the folder given ("2014/Adirondack"), or
                     // the folder's own name when the folder given is the scene; the path as
                     // found (the folder given and below) when two scenes would have one name
};

// Every scene folder below the roots, each once however often it is reached (io/scene_folder.h),
// in the order found.
std::vector<SceneToEvaluate> scenesUnder(const std::vector<std::string>& roots);

// One scene folder through the same steps as stereoprobe-disparity --scene: its row, with the
// reason in it when the scene cannot be evaluated. threads: the engine's, 0 = every core.
// `reuse`: the frames' memory of the scene before, which this one reads into and hands back.
SceneRow evaluateScene(const SceneToEvaluate& scene, const Method& method, int32_t threads,
                       FramePair* reuse = nullptr);

// Called after each scene, from the thread that evaluated it, serialised.
using SceneProgress = std::function<void(int32_t done, int32_t total)>;

// Every scene, `jobs` at a time, each engine run on its share of the cores (at least one); the
// rows sorted by scene name.
std::vector<SceneRow> evaluateScenes(const std::vector<SceneToEvaluate>& scenes, const Method& method,
                                     int32_t jobs, const SceneProgress& progress);

// As many scenes at once as there are cores to run them, and never more than there are scenes.
int32_t defaultJobs(int32_t scenes);

}  // namespace stereoprobe::tools
