#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/disparity/method_options.h"
#include "tools/disparity/run_input.h"
#include "tools/eval/results.h"

namespace stereoprobe::tools {

// One scene folder through the same steps as stereoprobe-disparity --scene: its row, with the
// reason in it when the scene cannot be evaluated. threads: the engine's, 0 = every core.
// `reuse`: the frames' memory of the scene before, which this one reads into and hands back.
SceneRow evaluateScene(const std::string& folder, const Method& method, int32_t threads,
                       FramePair* reuse = nullptr);

// Called after each scene, from the thread that evaluated it, serialised.
using SceneProgress = std::function<void(int32_t done, int32_t total)>;

// Every folder, `jobs` scenes at a time, each engine run on its share of the cores (at least
// one); the rows sorted by scene name (folders of one name keep their order).
std::vector<SceneRow> evaluateScenes(const std::vector<std::string>& folders, const Method& method,
                                     int32_t jobs, const SceneProgress& progress);

// As many scenes at once as there are cores to run them, and never more than there are scenes.
int32_t defaultJobs(int32_t scenes);

}  // namespace stereoprobe::tools
