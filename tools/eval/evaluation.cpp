/*
 * Finds scene folders, runs the stereo engine on each and returns one table row per scene.
 * scenesUnder settles the names, evaluateScene takes one folder through opening, parameters,
 * loading, matching and scoring, and evaluateScenes spreads the folders over worker threads that
 * draw indices from a shared counter. A failing scene ends as a row with its reason in error, so
 * the others go on. Each worker keeps one pair of frames that it lends to scene after scene.
 */
#include "tools/eval/evaluation.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "engine/threads.h"
#include "io/scene_folder.h"
#include "tools/eval/json_reader.h"
#include "tools/run/report.h"
#include "tools/run/run_input.h"

namespace stereoprobe::tools {

namespace {

// Taken from the resolved path, since filename() of a folder given as "." would be "." again.
std::string nameOf(const io::FoundScene& found) {
  return found.relative.empty() ? std::filesystem::path(found.resolved).filename().string() : found.relative;
}

RegionColumns regionColumnsOf(const engine::MapRegions& figures, double badThreshold) {
  const auto bad = [&](engine::Region region) { return figures.report.regions[size_t(region)].badPercent(); };
  const engine::Sparsification& ratio = figures.sparsification[size_t(engine::Confidence::Ratio)];
  return {badThreshold, bad(engine::Region::Occluded), bad(engine::Region::Textureless),
          bad(engine::Region::Discontinuity), ratio.area, ratio.optimalArea};
}

}  // namespace

std::vector<SceneToEvaluate> scenesUnder(const std::vector<std::string>& roots) {
  std::vector<SceneToEvaluate> scenes;
  std::map<std::string, int32_t> uses;
  const std::vector<io::FoundScene> found = io::findSceneFolders(roots);
  // A first pass counts the names, because whether one is unique is known only after all scenes
  // are seen. With "x/s" found under both A and B the count is 2, and both rows get their full
  // path, not just the second.
  for (const io::FoundScene& f : found) ++uses[nameOf(f)];
  for (const io::FoundScene& f : found) {
    const std::string name = nameOf(f);
    scenes.push_back({f.path, uses[name] == 1 ? name : f.path});
  }
  return scenes;
}

SceneRow evaluateScene(const SceneToEvaluate& toEvaluate, const Method& method, int32_t threads,
                       FramePair* reuse) {
  SceneRow row;
  row.scene = toEvaluate.name;
  const io::SceneOpen scene = io::openSceneFolder(toEvaluate.folder);
  if (!scene.opened()) {
    row.error = scene.reason;
    return row;
  }
  const Sources sources = sceneSources(*scene.scene);
  const auto ranged = paramsFor(method.params, maxDisparityGiven(method), sources);
  // Each step yields either its result or a reason as a string; the reason goes into the row and
  // ends the scene.
  if (const auto* problem = std::get_if<std::string>(&ranged)) {
    row.error = *problem;
    return row;
  }
  const engine::MatchParams& params = std::get<engine::MatchParams>(ranged);
  auto input = loadRunInput(sources, reuse);
  if (const auto* problem = std::get_if<std::string>(&input)) {
    row.error = *problem;
    return row;
  }
  RunInput& loaded = std::get<RunInput>(input);
  RunAsks asks;
  if (method.regions) asks.regions = method.regionRules;
  auto run = runMap(loaded, params, method.holes, {}, threads, asks);
  // Handed back before the run's outcome is looked at, so that a failed run does not cost the next
  // scene its memory.
  if (reuse != nullptr) loaded.frames.giveBack(reuse->left, reuse->right);
  if (const auto* problem = std::get_if<std::string>(&run)) {
    row.error = *problem;
    return row;
  }
  const RunResult& result = std::get<RunResult>(run);
  row.scores = result.scores;
  if (result.nonOccluded) row.nonOccludedBad2 = result.nonOccluded->bad2;
  row.milliseconds = result.milliseconds;
  ReportExtras extras;
  extras.nonOccluded = result.nonOccluded;
  if (result.regions) {
    extras.regions = &*result.regions;
    extras.badThreshold = method.regionRules.badThreshold;
    row.regions = regionColumnsOf(*result.regions, method.regionRules.badThreshold);
  }
  const RunFacts facts{result.map.width, result.map.height, params, validPercent(result.map.disparity),
                       result.milliseconds};
  // stereoprobe-disparity's object, its line feed dropped, with the scene's name first.
  const std::string json = jsonReport(facts, result.scores, extras);
  // substr(1, size - 2) drops the opening brace and the final line feed: from the 10 bytes of
  // {"ms": 1} and its line feed, the 8 from the first quote to the closing brace remain. The ", "
  // in front relies on the object having at least one member.
  row.json = "{\"scene\": " + jsonString(row.scene) + ", " + json.substr(1, json.size() - 2);
  return row;
}

std::vector<SceneRow> evaluateScenes(const std::vector<SceneToEvaluate>& scenes, const Method& method,
                                     int32_t jobs, const SceneProgress& progress) {
  const int32_t total = int32_t(scenes.size());
  // The inner max keeps the upper bound at 1 for an empty list, as clamp needs its low bound not
  // above its high one. A jobs of 0 gives one worker here; the core count comes from defaultJobs.
  const int32_t workers = std::clamp(jobs, 1, std::max(1, total));
  // Rounded down, then raised to 1: 16 cores and 3 workers give 5 threads each, 4 cores and 8
  // workers give 1.
  const int32_t threadsEach = std::max(1, engine::detail::usableCores() / workers);
  std::vector<SceneRow> rows(scenes.size());
  std::atomic<int32_t> next{0};
  int32_t done = 0;
  std::mutex reporting;
  auto work = [&] {
    FramePair frames;  // each worker's frames, read into the same memory scene after scene
    // The atomic increment hands each index to one worker, so a slow scene does not hold up the
    // rest.
    for (int32_t k = next++; k < total; k = next++) {
      SceneRow row;
      try {
        row = evaluateScene(scenes[size_t(k)], method, threadsEach, &frames);
      } catch (const std::exception& error) {  // not enough memory, say: this scene fails, the rest go on
        row.scene = scenes[size_t(k)].name;
        row.error = error.what();
      }
      // Needs no lock: rows has its full size from the start and each worker writes to elements of
      // its own. The lock below guards done and the progress call.
      rows[size_t(k)] = std::move(row);
      const std::lock_guard<std::mutex> lock(reporting);
      ++done;
      if (progress) progress(done, total);
    }
  };
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread works too.
  for (int32_t t = 1; t < workers; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  // Rows sit in the order of scenes, not of completion, so the result does not depend on timing;
  // the stable sort keeps equal names in that order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SceneRow& a, const SceneRow& b) { return a.scene < b.scene; });
  return rows;
}

int32_t defaultJobs(int32_t scenes) {
  return std::clamp(engine::detail::usableCores(), 1, std::max(1, scenes));
}

}  // namespace stereoprobe::tools
