// stereoprobe-eval: every scene folder of a dataset through the disparity rule, into one table.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_bytes.h"
#include "io/frame_decoder.h"
#include "io/map_files.h"
#include "tools/eval/eval_options.h"
#include "tools/eval/evaluation.h"
#include "tools/eval/merge.h"
#include "tools/eval/results.h"

namespace {

using namespace stereoprobe;

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kMisuse = 2;

int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-eval: %s\n", reason.c_str());
  return kFailure;
}

// "3 of 15 scenes" on one line of a terminal; nothing when stderr is a file or a pipe.
tools::SceneProgress terminalProgress() {
  if (::isatty(STDERR_FILENO) == 0) return {};
  return [](int32_t done, int32_t total) {
    std::fprintf(stderr, "\revaluating: %d of %d scenes", int(done), int(total));
    if (done == total) std::fputs("\r                                        \r", stderr);
    std::fflush(stderr);
  };
}

// The table on stdout, the files asked for (both or neither), and the exit status.
int report(const tools::EvalOptions& o, const std::vector<tools::SceneRow>& rows,
           const std::vector<std::string>& method) {
  const std::string table = tools::tableText(rows);
  std::fwrite(table.data(), 1, table.size(), stdout);
  io::FileBatch batch;
  for (const auto& [path, text] : {std::pair{o.csvPath, tools::csvText(rows)}, std::pair{o.jsonPath, tools::jsonText(rows, method)}}) {
    if (path.empty()) continue;
    const io::WriteVerdict staged = batch.stage(path, std::vector<uint8_t>(text.begin(), text.end()));
    if (!staged.written()) return failure(staged.reason);
  }
  if (const io::WriteVerdict committed = batch.commit(); !committed.written()) return failure(committed.reason);
  if (std::fflush(stdout) != 0) return kFailure;
  for (const tools::SceneRow& row : rows) {
    if (!row.error.empty()) return failure(row.scene + " failed: " + row.error);
  }
  return kDone;
}

int evaluate(const tools::EvalOptions& o) {
  // Qt finds its image readers once, on first use, and that first use is not safe from two
  // threads at once (a race that corrupts the heap Qt frees at exit): find them here, before
  // the scenes' threads start.
  io::pictureNamePatterns();
  for (const std::string& root : o.roots) {
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) return failure(root + " is not a folder");
  }
  const std::vector<tools::SceneToEvaluate> scenes = tools::scenesUnder(o.roots);
  if (scenes.empty()) return failure("no scene folder (im0.png, im1.png and calib.txt) under the folders given");
  const int32_t jobs = o.jobs > 0 ? o.jobs : tools::defaultJobs(int32_t(scenes.size()));
  return report(o, tools::evaluateScenes(scenes, o.method, jobs, terminalProgress()), o.method.arguments);
}

int merge(const tools::EvalOptions& o) {
  std::vector<tools::TableFile> files;
  for (const std::string& path : o.merge) {
    const io::FileBytes file = io::readFileBytes(path);
    if (!file.failure.accepted()) return failure(file.failure.reason);
    files.push_back({path, std::string(file.bytes.begin(), file.bytes.end())});
  }
  const tools::MergedTables merged = tools::mergeTables(files);
  if (!merged.problem.empty()) return failure(merged.problem);
  return report(o, merged.rows, merged.method);
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ParsedEvalLine parsed = tools::parseEvalLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.request) {
    case tools::EvalRequest::Help:
      std::fputs(tools::kEvalUsage, stdout);
      std::fputs(tools::kEvalHelp.c_str(), stdout);
      return kDone;
    case tools::EvalRequest::Version:
      std::fputs("stereoprobe-eval " STEREOPROBE_VERSION "\n", stdout);
      return kDone;
    case tools::EvalRequest::Misuse:
      std::fprintf(stderr, "stereoprobe-eval: %s\n", parsed.problem.c_str());
      std::fputs(tools::kEvalUsage, stderr);
      return kMisuse;
    case tools::EvalRequest::Run:
    case tools::EvalRequest::Merge:
      break;
  }
  try {
    return parsed.request == tools::EvalRequest::Merge ? merge(parsed.options) : evaluate(parsed.options);
  } catch (const std::bad_alloc&) {
    return failure("not enough memory");
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}
