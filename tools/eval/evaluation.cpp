#include "tools/eval/evaluation.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <variant>

#include "engine/threads.h"
#include "io/scene_folder.h"
#include "tools/disparity/report.h"
#include "tools/disparity/run_input.h"
#include "tools/eval/json_reader.h"

namespace stereoprobe::tools {

namespace {

std::string folderName(const std::string& folder) {
  const std::filesystem::path path(folder);
  return (path.has_filename() ? path : path.parent_path()).filename().string();
}

}  // namespace

SceneRow evaluateScene(const std::string& folder, const Method& method, int32_t threads,
                       FramePair* reuse) {
  SceneRow row;
  row.scene = folderName(folder);
  const io::SceneOpen scene = io::openSceneFolder(folder);
  if (!scene.opened()) {
    row.error = scene.reason;
    return row;
  }
  row.scene = scene.scene->name;
  auto input = loadRunInput(sceneSources(*scene.scene), reuse);
  if (const auto* problem = std::get_if<std::string>(&input)) {
    row.error = *problem;
    return row;
  }
  RunInput& loaded = std::get<RunInput>(input);
  const engine::MatchParams params = paramsFor(method.params, maxDisparityGiven(method), loaded.calibration);
  auto run = runMap(loaded, params, method.holes, {}, threads);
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
  const RunFacts facts{result.map.width, result.map.height, params, validPercent(result.map.disparity),
                       result.milliseconds};
  // stereoprobe-disparity's object, its line feed dropped, with the scene's name first.
  const std::string json = jsonReport(facts, result.scores, extras);
  row.json = "{\"scene\": " + jsonString(row.scene) + ", " + json.substr(1, json.size() - 2);
  return row;
}

std::vector<SceneRow> evaluateScenes(const std::vector<std::string>& folders, const Method& method,
                                     int32_t jobs, const SceneProgress& progress) {
  const int32_t total = int32_t(folders.size());
  const int32_t workers = std::clamp(jobs, 1, std::max(1, total));
  const int32_t threadsEach = std::max(1, engine::detail::usableCores() / workers);
  std::vector<SceneRow> rows(folders.size());
  std::atomic<int32_t> next{0};
  int32_t done = 0;
  std::mutex reporting;
  auto work = [&] {
    FramePair frames;  // each worker's frames, read into the same memory scene after scene
    for (int32_t k = next++; k < total; k = next++) {
      SceneRow row;
      try {
        row = evaluateScene(folders[size_t(k)], method, threadsEach, &frames);
      } catch (const std::exception& error) {  // not enough memory, say: this scene fails, the rest go on
        row.scene = folderName(folders[size_t(k)]);
        row.error = error.what();
      }
      rows[size_t(k)] = std::move(row);
      const std::lock_guard<std::mutex> lock(reporting);
      ++done;
      if (progress) progress(done, total);
    }
  };
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < workers; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SceneRow& a, const SceneRow& b) { return a.scene < b.scene; });
  return rows;
}

int32_t defaultJobs(int32_t scenes) {
  return std::clamp(engine::detail::usableCores(), 1, std::max(1, scenes));
}

}  // namespace stereoprobe::tools
