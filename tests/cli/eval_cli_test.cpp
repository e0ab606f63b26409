// stereoprobe-eval over generated scene folders, against stereoprobe-disparity scene by scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

const std::vector<std::string> kColumns = {"bad_0.5", "bad_1", "bad_2", "bad_4", "avgerr",
                                           "rms", "density", "d1"};

ProcessResult runEval(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_EVAL_EXE, arguments);
}

ProcessResult runDisparity(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line + ",");
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// The text after "name": up to the next ',' or '}' in a one-line JSON object, from `from` on.
std::string jsonField(const std::string& json, const std::string& name, size_t from = 0) {
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key, from);
  if (at == std::string::npos) return "(missing)";
  const size_t start = at + key.size();
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// The milliseconds differ from run to run; everything else must not.
std::string withoutTime(const std::string& json) {
  return std::regex_replace(json, std::regex("\"ms\": [0-9.]+"), "\"ms\": T");
}

// Three generated scenes in two folders, as a dataset spread over two disks might be; of three
// sizes, so that a worker reading scene after scene into the same memory meets a larger frame
// and a smaller one.
struct Dataset {
  TempDir dir;
  std::vector<std::string> scenes;  // in name order
  Dataset() {
    for (const int32_t seed : {1, 2, 3}) {
      const std::string folder = dir.path((seed == 2 ? "b/" : "a/") + std::string("scene") + std::to_string(seed));
      samples::writeSceneFolder(folder, {.width = 64 + 8 * seed, .height = 44 + 8 * seed, .seed = uint32_t(seed),
                                         .maxDisparity = 10 + seed});
      scenes.push_back(folder);
    }
  }
};

TEST(EvalTool, CsvAndJsonHoldEachScenesNumbersAsTheDisparityToolGivesThemAndTheirAverage) {
  Dataset data;

  const ProcessResult result = runEval({data.dir.path("a"), data.dir.path("b"), "--radius", "3", "--jobs", "2",
                                        "--csv", data.dir.path("t.csv"), "--json", data.dir.path("t.json")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const auto csv = csvRows(readText(data.dir.path("t.csv")));
  const std::string json = readText(data.dir.path("t.json"));
  ASSERT_EQ(5u, csv.size());
  EXPECT_EQ((std::vector<std::string>{"scene", "bad_0.5", "bad_1", "bad_2", "bad_4", "avgerr", "rms", "density",
                                      "d1", "nonocc_bad_2", "ms"}),
            csv[0]);
  EXPECT_EQ(0u, json.find("{\"method\": [\"--radius\", \"3\"],\n\"scenes\": [\n"));
  std::vector<double> sums(kColumns.size() + 1, 0);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(data.scenes[k]);
    const ProcessResult alone = runDisparity({"--scene", data.scenes[k], "--radius", "3", "--json"});
    ASSERT_EQ(0, alone.exitCode) << alone.err;
    const std::vector<std::string>& row = csv[k + 1];
    ASSERT_EQ(11u, row.size());
    EXPECT_EQ("scene" + std::to_string(k + 1), row[0]);
    for (size_t c = 0; c < kColumns.size(); ++c) {
      EXPECT_EQ(jsonField(alone.out, kColumns[c]), row[c + 1]) << kColumns[c];
      sums[c] += std::strtod(row[c + 1].c_str(), nullptr);
    }
    EXPECT_EQ(jsonField(alone.out, "bad_2", alone.out.find("\"nonocc\"")), row[9]);
    sums.back() += std::strtod(row[9].c_str(), nullptr);
    EXPECT_FALSE(row[10].empty());
    const std::string object = "{\"scene\": \"scene" + std::to_string(k + 1) + "\", " +
                               alone.out.substr(1, alone.out.size() - 2);
    EXPECT_NE(std::string::npos, withoutTime(json).find(withoutTime(object))) << object;
  }
  EXPECT_EQ("average", csv[4][0]);
  for (size_t c = 0; c < sums.size(); ++c) {
    EXPECT_EQ(sums[c] / 3, std::strtod(csv[4][c + 1].c_str(), nullptr)) << c;
  }
  EXPECT_NE(std::string::npos, result.out.find("\nscene2 ")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("\naverage ")) << result.out;
}

// Halves run apart (on two machines, say) and joined give the table of one run over all.
TEST(EvalTool, MergeJoinsTablesOfOneMethodIntoTheTableOfOneRun) {
  Dataset data;
  const std::string whole = data.dir.path("whole.csv");
  const std::string a = data.dir.path("a.json");
  const std::string b = data.dir.path("b.json");
  const std::string other = data.dir.path("other.json");
  ASSERT_EQ(0, runEval({data.dir.path("a"), data.dir.path("b"), "--csv", whole}).exitCode);
  ASSERT_EQ(0, runEval({data.dir.path("b"), "--json", b, "--jobs", "1"}).exitCode);
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--json", a}).exitCode);
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--json", other, "--subpixel"}).exitCode);

  const ProcessResult merged = runEval({"--merge", b, a, "--csv", data.dir.path("merged.csv"), "--json",
                                        data.dir.path("merged.json")});
  const ProcessResult mixed = runEval({"--merge", b, other});

  ASSERT_EQ(0, merged.exitCode) << merged.err;
  auto expected = csvRows(readText(whole));
  auto joined = csvRows(readText(data.dir.path("merged.csv")));
  ASSERT_EQ(expected.size(), joined.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    expected[k].back() = joined[k].back() = "";  // ms
    EXPECT_EQ(expected[k], joined[k]);
  }
  const std::string mergedJson = readText(data.dir.path("merged.json"));
  EXPECT_NE(std::string::npos, mergedJson.find("\"scenes\": 3}}\n")) << mergedJson;
  EXPECT_LT(mergedJson.find("\"scene1\""), mergedJson.find("\"scene2\""));
  EXPECT_EQ(1, mixed.exitCode);
  EXPECT_EQ("stereoprobe-eval: " + other + " was made with other method options than " + b + "\n", mixed.err);
}

TEST(EvalTool, AFailingSceneIsReportedInItsRowAndTheOthersGoOn) {
  Dataset data;
  const std::string broken = data.dir.path("b/broken");
  samples::writeSceneFolder(broken, {.width = 40, .height = 30});
  data.dir.write("b/broken/calib.txt", {'d', 'o', 'f', 'f', 's', '=', '0', '\n'});

  const ProcessResult result = runEval({data.dir.path(""), "--csv", data.dir.path("t.csv"), "--jobs", "3"});

  EXPECT_EQ(1, result.exitCode);
  const std::string reason = "cannot read " + broken + "/calib.txt: cam0 is missing";
  EXPECT_NE(std::string::npos, result.out.find("\nbroken              failed: " + reason + "\n")) << result.out;
  EXPECT_EQ("stereoprobe-eval: broken failed: " + reason + "\n", result.err);
  const auto csv = csvRows(readText(data.dir.path("t.csv")));
  ASSERT_EQ(6u, csv.size());
  EXPECT_EQ((std::vector<std::string>{"broken", "", "", "", "", "", "", "", "", "", ""}), csv[1]);
  EXPECT_FALSE(csv[2][1].empty());
}

TEST(EvalTool, RefusalsExitWithTheirStatus) {
  TempDir dir;
  std::filesystem::create_directories(dir.path("empty"));
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string firstLine;  // of stderr, after "stereoprobe-eval: "
  } const kCases[] = {
      {{}, 2, "expected the folders to search for scenes"},
      {{dir.path("empty"), "--jobs", "0"}, 2, "--jobs needs at least 1, not 0"},
      {{dir.path("empty"), "--radius", "11"}, 2, "radius 11 is outside 0..10"},
      {{dir.path("empty"), "--out", "x"}, 2, "unknown option --out"},
      {{dir.path("empty"), "--csv", "t.csv", "--json", "t.csv"}, 2, "--csv and --json name the same file"},
      {{dir.path("empty"), "--merge", "a.json"}, 2, "--merge joins finished tables: drop " + dir.path("empty")},
      {{"--merge", "a.json", "--radius", "3"}, 2, "--merge joins finished tables: drop --radius"},
      {{"--merge"}, 2, "--merge needs the JSON tables to join"},
      {{dir.path("none")}, 1, dir.path("none") + " is not a folder"},
      {{dir.path("empty")}, 1, "no scene folder (im0.png, im1.png and calib.txt) under the folders given"},
      {{"--merge", dir.write("bad.json", {'{', '}'})}, 1,
       "cannot read " + dir.path("bad.json") + ": not a table of stereoprobe-eval (no \"method\" and \"scenes\")"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstLine);

    const ProcessResult result = runEval(c.arguments);

    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("stereoprobe-eval: " + c.firstLine, result.err.substr(0, result.err.find('\n')));
    if (c.exitCode == 2) {
      EXPECT_NE(std::string::npos, result.err.find("usage: stereoprobe-eval DIR..."));
    }
  }
}

TEST(EvalTool, AnswersHelpAndVersion) {
  const ProcessResult help = runEval({"--help"});
  const ProcessResult version = runEval({"--version"});

  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.out.find("usage: stereoprobe-eval DIR..."));
  EXPECT_NE(std::string::npos, help.out.find("  --aggregation A"));  // the method options, shared
  EXPECT_EQ("stereoprobe-eval " STEREOPROBE_VERSION "\n", version.out);
}

}  // namespace
}  // namespace stereoprobe
