// stereoprobe-eval over generated scene folders, against stereoprobe-disparity scene by scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/names.h"
#include "engine/scores.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

namespace names = engine::names;

// The tool is driven as a separate process, so the tests see what a user sees: the exit code, the
// two output streams and the files it writes.
ProcessResult runEval(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_EVAL_EXE, arguments);
}

// The reference for the figures: the tests hold no expected scores of their own but run this tool
// on one scene at a time with the same method options and compare its JSON with the table.
ProcessResult runDisparity(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// which csvRows turns into no rows, so a missing table fails at the row count check.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at each comma and knows nothing of quoting, so it suits tables whose names and figures
// hold no comma. The heading is row 0 and the average is the last row.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    // getline gives no field after a final separator, so a line ending in an empty cell would come
    // out one field short. With the extra comma "x," is read as "x,," and gives "x" and "", which
    // the rows of failed scenes and of scenes without regions depend on.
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
  // Also reached when `from` is npos, that is when the caller's own search for an enclosing object
  // failed: the comparison then shows "(missing)" instead of a figure taken from elsewhere.
  if (at == std::string::npos) return "(missing)";
  const size_t start = at + key.size();
  // The value is returned as raw text, so figures are compared digit for digit. With no ',' or '}'
  // left, the count is larger than the string and substr stops at its end.
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// The milliseconds differ from run to run; everything else must not.
std::string withoutTime(const std::string& json) {
  // Replaces each occurrence, so a whole table and a single scene's object can be treated alike:
  // "ms": 12.345 becomes "ms": T in both.
  return std::regex_replace(json, std::regex("\"ms\": [0-9.]+"), "\"ms\": T");
}

// Three generated scenes in two folders, as a dataset spread over two disks might be; of three
// sizes, so that a worker reading scene after scene into the same memory meets a larger frame
// and a smaller one.
struct Dataset {
  TempDir dir;
  std::vector<std::string> scenes;  // in name order
  // Seeds 1, 2 and 3 give frames of 72 x 52, 80 x 60 and 88 x 68 with disparities up to 11, 12 and
  // 13. Scenes 1 and 3 go under a/ and scene 2 under b/, so a table in name order has to
  // interleave the two folders rather than list one after the other.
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

  // Two jobs for three scenes, so the scenes cannot simply be shared out one to a job, and the
  // order of the rows must not depend on which job ends first.
  const ProcessResult result = runEval({data.dir.path("a"), data.dir.path("b"), "--radius", "3", "--jobs", "2",
                                        "--csv", data.dir.path("t.csv"), "--json", data.dir.path("t.json")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const auto csv = csvRows(readText(data.dir.path("t.csv")));
  const std::string json = readText(data.dir.path("t.json"));
  // The heading, three scenes and the average.
  ASSERT_EQ(5u, csv.size());
  EXPECT_EQ((std::vector<std::string>{"scene", "bad_0.5", "bad_1", "bad_2", "bad_4", "avgerr", "rms", "density",
                                      "d1", "nonocc_bad_2", "ms"}),
            csv[0]);
  // Position 0 means the file starts with this text: the method's options come first, as they were
  // given, without --jobs or the output files.
  EXPECT_EQ(0u, json.find("{\"method\": [\"--radius\", \"3\"],\n\"scenes\": [\n"));
  const std::span<const names::Score> scores = names::scores();
  // One slot more than names::scores() has entries: the last is for nonocc_bad_2, which is a
  // column of the table but is not in that list.
  std::vector<double> sums(scores.size() + 1, 0);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(data.scenes[k]);
    const ProcessResult alone = runDisparity({"--scene", data.scenes[k], "--radius", "3", "--json"});
    ASSERT_EQ(0, alone.exitCode) << alone.err;
    const std::vector<std::string>& row = csv[k + 1];
    ASSERT_EQ(11u, row.size());
    EXPECT_EQ("scene" + std::to_string(k + 1), row[0]);
    for (size_t c = 0; c < scores.size(); ++c) {
      // Compared as text, so the two tools must also round and format a figure alike. Column c of
      // the scores is field c + 1 because the scene's name comes first.
      EXPECT_EQ(jsonField(alone.out, scores[c].key), row[c + 1]) << scores[c].key;
      sums[c] += std::strtod(row[c + 1].c_str(), nullptr);
    }
    // The key bad_2 occurs at the top level too. Starting the search at the non-occluded object's
    // key makes the first match the one inside that object.
    EXPECT_EQ(jsonField(alone.out, "bad_2", alone.out.find("\"" + std::string(names::kNonOccludedKey) + "\"")), row[9]);
    sums.back() += std::strtod(row[9].c_str(), nullptr);
    EXPECT_FALSE(row[10].empty());
    // The table's entry for a scene should be the single tool's object with the name put in front.
    // The substr drops the opening brace and the last character of the output, and the new text
    // supplies its own brace.
    const std::string object = "{\"scene\": \"scene" + std::to_string(k + 1) + "\", " +
                               alone.out.substr(1, alone.out.size() - 2);
    EXPECT_NE(std::string::npos, withoutTime(json).find(withoutTime(object))) << object;
  }
  EXPECT_EQ("average", csv[4][0]);
  for (size_t c = 0; c < sums.size(); ++c) {
    // Equality without a tolerance: the average must be written with enough digits to read back as
    // the very double obtained by adding the printed figures in scene order and dividing by 3.
    EXPECT_EQ(sums[c] / 3, std::strtod(csv[4][c + 1].c_str(), nullptr)) << c;
  }
  // The newline before and the space after tie the name to the start of a printed row.
  EXPECT_NE(std::string::npos, result.out.find("\nscene2 ")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("\naverage ")) << result.out;
  // The printed table's headings are the captions, in the order of the columns.
  const std::string heading = result.out.substr(0, result.out.find('\n'));
  // Carried from one caption to the next and not reset, so a caption that appears only before its
  // predecessor counts as not found.
  size_t at = 0;
  for (const names::Score& score : scores) {
    at = heading.find(" " + std::string(score.caption), at);
    ASSERT_NE(std::string::npos, at) << score.caption << " in " << heading;
  }
  // `at` now stands on the space before the last score's caption. The next space ends that
  // caption, provided it is a single word, and what follows must be the non-occluded column and
  // the time.
  EXPECT_EQ(" " + names::nonOccludedCaption(names::scoreOf(&engine::Scores::bad2)) + "       ms",
            heading.substr(heading.find(" ", at + 1)));
}

// bad 2 over a region and an area under the ratio's curves, from stereoprobe-disparity's JSON.
std::vector<std::string> regionFields(const std::string& json) {
  // The name bad_2 is used by several objects of the JSON, so each lookup is narrowed in steps:
  // first the "regions" object, then the region inside it, then the field.
  const size_t regions = json.find("\"regions\": {");
  const size_t ratio = json.find("\"ratio\": {");
  std::vector<std::string> fields;
  for (const char* region : {"occluded", "textureless", "discontinuity"}) {
    fields.push_back(jsonField(json, "bad_2", json.find("\"" + std::string(region) + "\": {", regions)));
  }
  // These two follow the three regions so that the result lines up with kRegionColumns and can be
  // compared with a slice of a CSV row.
  fields.push_back(jsonField(json, "auc", ratio));
  fields.push_back(jsonField(json, "auc_optimal", ratio));
  return fields;
}

// In the order of the table's columns, which regionFields keeps as well; the tests pair the two by
// index.
const std::vector<std::string> kRegionColumns = {"bad_2_occluded", "bad_2_textureless", "bad_2_discontinuity",
                                                 "auc_ratio", "auc_optimal"};

TEST(EvalTool, RegionsAddColumnsThatAreTheDisparityToolsFiguresAndTheirAverage) {
  Dataset data;

  const ProcessResult result = runEval({data.dir.path("a"), data.dir.path("b"), "--regions", "--jobs", "1",
                                        "--csv", data.dir.path("t.csv"), "--json", data.dir.path("t.json")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const auto csv = csvRows(readText(data.dir.path("t.csv")));
  ASSERT_EQ(5u, csv.size());
  // The region columns are appended after the 11 fields of the plain table, ms included, so a
  // plain table's columns keep their places.
  EXPECT_EQ(kRegionColumns, std::vector<std::string>(csv[0].begin() + 11, csv[0].end()));
  std::vector<double> sums(5, 0);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(data.scenes[k]);
    const ProcessResult alone = runDisparity({"--scene", data.scenes[k], "--regions", "--json"});
    ASSERT_EQ(0, alone.exitCode) << alone.err;
    EXPECT_EQ(regionFields(alone.out), std::vector<std::string>(csv[k + 1].begin() + 11, csv[k + 1].end()));
    for (size_t c = 0; c < 5; ++c) sums[c] += std::strtod(csv[k + 1][11 + c].c_str(), nullptr);
  }
  // Cut from the average onward, because auc_optimal is also a key in the scenes' own objects and
  // the first match would otherwise be a scene's figure.
  const std::string average = readText(data.dir.path("t.json")).substr(readText(data.dir.path("t.json")).find("\"average\""));
  for (size_t c = 0; c < 5; ++c) {
    EXPECT_EQ(sums[c] / 3, std::strtod(csv[4][11 + c].c_str(), nullptr)) << kRegionColumns[c];
    // The CSV and the JSON must give the average with the same digits, not merely the same value.
    EXPECT_EQ(csv[4][11 + c], jsonField(average, kRegionColumns[c])) << kRegionColumns[c];
  }
  EXPECT_NE(std::string::npos, result.out.find(" ms occluded bad 2.0 textureless bad 2.0 discontinuity bad 2.0 "
                                               "auc ratio auc optimal\n")) << result.out;
}

// A table with regions joined to one without: the columns stay, empty for the scenes that have
// none, and the average is over the scenes that have them.
TEST(EvalTool, MergeCarriesTheRegionsAndAveragesThemOverTheScenesThatHaveThem) {
  Dataset data;
  const std::string a = data.dir.path("a.json");
  const std::string b = data.dir.path("b.json");
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--regions", "--json", a, "--csv", data.dir.path("a.csv")}).exitCode);
  // Made without --regions. The merge accepts the pair all the same, as the options differ in
  // nothing but the presence of the regions.
  ASSERT_EQ(0, runEval({data.dir.path("b"), "--json", b}).exitCode);

  // The table without regions is named first, so the merged heading cannot just be taken from the
  // first file, and the rows have to be put back in name order.
  const ProcessResult merged = runEval({"--merge", b, a, "--csv", data.dir.path("merged.csv")});

  ASSERT_EQ(0, merged.exitCode) << merged.err;
  const auto alone = csvRows(readText(data.dir.path("a.csv")));
  const auto joined = csvRows(readText(data.dir.path("merged.csv")));
  ASSERT_EQ(5u, joined.size());
  EXPECT_EQ(alone[0], joined[0]);
  // Pairs of a row in the merged table and its row in a.csv. That file has scene1 and scene3 in
  // rows 1 and 2; in the merged table scene2 comes between them and moves scene3 to row 3.
  for (const auto& [row, from] : {std::pair{1, 1}, std::pair{3, 2}}) {  // scene1, scene3
    EXPECT_EQ(std::vector<std::string>(alone[from].begin() + 11, alone[from].end()),
              std::vector<std::string>(joined[row].begin() + 11, joined[row].end()));
  }
  EXPECT_EQ(std::vector<std::string>(5, ""), std::vector<std::string>(joined[2].begin() + 11, joined[2].end()));
  // Row 3 of a.csv is its average over two scenes. The merged average must equal it, so the sums
  // are divided by 2, the scenes that have regions, and not by 3.
  EXPECT_EQ(std::vector<std::string>(alone[3].begin() + 11, alone[3].end()),
            std::vector<std::string>(joined[4].begin() + 11, joined[4].end()));
}

// Halves run apart (on two machines, say) and joined give the table of one run over all.
TEST(EvalTool, MergeJoinsTablesOfOneMethodIntoTheTableOfOneRun) {
  Dataset data;
  const std::string whole = data.dir.path("whole.csv");
  const std::string a = data.dir.path("a.json");
  const std::string b = data.dir.path("b.json");
  const std::string other = data.dir.path("other.json");
  ASSERT_EQ(0, runEval({data.dir.path("a"), data.dir.path("b"), "--csv", whole}).exitCode);
  // A different number of jobs from the other runs: it is not a method option and must not stop
  // the tables from joining.
  ASSERT_EQ(0, runEval({data.dir.path("b"), "--json", b, "--jobs", "1"}).exitCode);
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--json", a}).exitCode);
  // The same scenes as a.json with one method option changed, for the merge that has to be
  // refused.
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--json", other, "--subpixel"}).exitCode);

  const ProcessResult merged = runEval({"--merge", b, a, "--csv", data.dir.path("merged.csv"), "--json",
                                        data.dir.path("merged.json")});
  const ProcessResult mixed = runEval({"--merge", b, other});

  ASSERT_EQ(0, merged.exitCode) << merged.err;
  auto expected = csvRows(readText(whole));
  auto joined = csvRows(readText(data.dir.path("merged.csv")));
  ASSERT_EQ(expected.size(), joined.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    // The separate runs took different times, so the last field is blanked in both tables before
    // they are compared. This includes the heading's "ms" at k = 0, which therefore goes unchecked
    // here.
    expected[k].back() = joined[k].back() = "";  // ms
    EXPECT_EQ(expected[k], joined[k]);
  }
  const std::string mergedJson = readText(data.dir.path("merged.json"));
  EXPECT_NE(std::string::npos, mergedJson.find("\"scenes\": 3}}\n")) << mergedJson;
  // The files were given as b, then a, yet scene1 comes before scene2.
  EXPECT_LT(mergedJson.find("\"scene1\""), mergedJson.find("\"scene2\""));
  EXPECT_EQ(1, mixed.exitCode);
  // The first file sets the method and the message names the later one as the odd one out.
  EXPECT_EQ("stereoprobe-eval: " + other + " was made with other method options than " + b + "\n", mixed.err);
}

// A table of one scene made with the method options given, as stereoprobe-eval writes its JSON.
std::string tableWith(const TempDir& dir, const std::string& name, const std::vector<std::string>& method) {
  // The least that a merge accepts: a scene with a name and a time but no scores. The options are
  // written as given, so {"--radius", "3"} becomes "--radius", "3"; nothing is escaped. The file
  // is NAME.json, so calling again with the same name replaces the table.
  std::string json = "{\"method\": [";
  for (size_t k = 0; k < method.size(); ++k) json += (k == 0 ? "\"" : ", \"") + method[k] + "\"";
  json += "],\n\"scenes\": [\n{\"scene\": \"" + name + "\", \"ms\": 1.000}\n]}\n";
  return dir.write(name + ".json", std::vector<uint8_t>(json.begin(), json.end()));
}

// Tables join when their methods are one, however the options were written: their order, a
// default written out, a penalty given at the value the run would take anyway.
TEST(EvalTool, MergeComparesTheMethodsNotHowTheyWereWritten) {
  TempDir dir;
  using Options = std::vector<std::string>;
  struct Case {
    Options first;
    Options second;
    // Whether the merge has to accept the two. The pairs meant to differ are kept close to the
    // accepted ones: 10368 is the value the run would take for P2 by itself, and 10367, one less,
    // must be refused.
    bool same;
  } const kCases[] = {
      {{"--radius", "3", "--lr-check", "1"}, {"--lr-check", "1", "--radius", "3"}, true},
      {{}, {"--radius", "4", "--holes", "bad", "--cost", "sad", "--aggregation", "box"}, true},
      {{"--aggregation", "sgm4"}, {"--p2", "10368", "--aggregation", "sgm4"}, true},  // SAD P2 = 128 x 81
      {{"--cost", "census", "--aggregation", "sgm8"},
       {"--aggregation", "sgm8", "--p1", "648", "--census-radius", "2", "--cost", "census"}, true},  // 24 x 81 / 3
      {{}, {"--max-disparity", "63"}, false},  // each scene's ndisp against a fixed range
      {{"--aggregation", "sgm4"}, {"--aggregation", "sgm4", "--p2", "10367"}, false},
      {{"--holes", "exclude"}, {"--holes", "fill"}, false},
      {{"--radius", "3"}, {"--radius", "2"}, false},
      {{"--subpixel"}, {}, false},
      {{"--regions"}, {"--bad-threshold", "2", "--regions", "--ambiguity", "10"}, true},
      {{"--regions"}, {}, true},  // the second table's scenes simply have no regions
      {{"--regions"}, {"--regions", "--discontinuity-width", "3"}, false},
      {{"--regions", "--bad-threshold", "1"}, {"--regions"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.second));
    // The scenes are called "one" and "two" because a name shared by both tables would be refused
    // for a different reason.
    const std::string first = tableWith(dir, "one", c.first);
    const std::string second = tableWith(dir, "two", c.second);

    const ProcessResult result = runEval({"--merge", first, second});

    EXPECT_EQ(c.same ? 0 : 1, result.exitCode) << result.err;
    EXPECT_EQ(c.same ? "" : "stereoprobe-eval: " + second + " was made with other method options than " + first + "\n",
              result.err);
  }
  // Options inside a table go through the same checks as typed ones. The exit code is 1 rather
  // than 2 because the command line is right and it is the file that cannot be used.
  const std::string unreadable = tableWith(dir, "bad", {"--radius", "x"});
  const ProcessResult refused = runEval({"--merge", tableWith(dir, "one", {}), unreadable});
  EXPECT_EQ(1, refused.exitCode);
  EXPECT_EQ("stereoprobe-eval: cannot read " + unreadable +
                ": its method options: --radius needs an integer, not \"x\"\n",
            refused.err);
}

TEST(EvalTool, AFailingSceneIsReportedInItsRowAndTheOthersGoOn) {
  Dataset data;
  const std::string broken = data.dir.path("b/broken");
  // A complete scene is written first and its calibration is then replaced by the single line
  // doffs=0. The folder still has its three files and is found as a scene, but reading it fails
  // for want of cam0.
  samples::writeSceneFolder(broken, {.width = 40, .height = 30});
  data.dir.write("b/broken/calib.txt", {'d', 'o', 'f', 'f', 's', '=', '0', '\n'});

  const ProcessResult result = runEval({data.dir.path(""), "--csv", data.dir.path("t.csv"), "--jobs", "3"});

  // One failed scene makes the whole run exit with 1, although the table is still written and the
  // other scenes have their figures.
  EXPECT_EQ(1, result.exitCode);
  const std::string reason = "cannot read " + broken + "/calib.txt: cam0 is missing";
  EXPECT_NE(std::string::npos, result.out.find("\nb/broken            failed: " + reason + "\n")) << result.out;
  EXPECT_EQ("stereoprobe-eval: b/broken failed: " + reason + "\n", result.err);
  const auto csv = csvRows(readText(data.dir.path("t.csv")));
  // The heading, four scenes and the average. In name order b/broken is row 3, after a/scene1 and
  // a/scene3 and before b/scene2. Its row keeps the full width, a name and ten empty fields, so
  // the columns stay aligned.
  ASSERT_EQ(6u, csv.size());
  EXPECT_EQ((std::vector<std::string>{"b/broken", "", "", "", "", "", "", "", "", "", ""}), csv[3]);
  EXPECT_FALSE(csv[2][1].empty());
}

std::vector<std::string> sceneColumn(const std::vector<std::vector<std::string>>& csv) {
  std::vector<std::string> names;
  // Starts at 1 to leave out the heading; the "average" row is included.
  for (size_t k = 1; k < csv.size(); ++k) names.push_back(csv[k][0]);
  return names;
}

// A scene given again, inside another folder given, or reached again through a link (a loop
// back to the top included) is evaluated and averaged once.
TEST(EvalTool, ASceneReachedManyWaysIsCountedOnce) {
  Dataset data;
  // The link leads from a/ back to the folder that holds a/, so a search that followed links
  // without remembering where it had been would go round in it.
  std::filesystem::create_directory_symlink(data.dir.path(""), data.dir.path("a/loop"));
  std::filesystem::create_directory_symlink(data.dir.path("b/scene2"), data.dir.path("a/scene2-link"));
  // The yardstick: the same three scenes, each named directly and once.
  ASSERT_EQ(0, runEval({data.dir.path("a/scene1"), data.dir.path("a/scene3"), data.dir.path("b/scene2"), "--csv",
                        data.dir.path("once.csv")}).exitCode);

  const ProcessResult result = runEval({data.dir.path(""), data.dir.path("a"), data.dir.path("b"),
                                        data.dir.path("a/scene1"), data.dir.path("b"), "--csv",
                                        data.dir.path("t.csv"), "--json", data.dir.path("t.json")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  auto csv = csvRows(readText(data.dir.path("t.csv")));
  auto once = csvRows(readText(data.dir.path("once.csv")));
  // scene2 can be reached as b/scene2 and through the link, and the row carries the link's path.
  // That path also decides its place, between a/scene1 and a/scene3.
  EXPECT_EQ((std::vector<std::string>{"a/scene1", "a/scene2-link", "a/scene3", "average"}), sceneColumn(csv));
  ASSERT_EQ(once.size(), csv.size());
  for (size_t k = 1; k < csv.size(); ++k) {
    // The two runs name the scenes differently and take different times, so both fields are
    // blanked. The average row is compared too: a scene counted twice would shift it.
    csv[k].front() = once[k].front() = csv[k].back() = once[k].back() = "";  // names, ms
    EXPECT_EQ(once[k], csv[k]) << k;
  }
  EXPECT_NE(std::string::npos, readText(data.dir.path("t.json")).find("\"scenes\": 3}}\n"));
}

// The scene column gives the path below the folder given, the folder's own name when it is the
// scene, and the path as found when two folders given hold scenes of one such path.
TEST(EvalTool, ScenesOfOneNameAreToldApart) {
  TempDir dir;
  // Three situations in one set: two scenes called Same that the path below x tells apart, two
  // that would both be plain "scene" under p and q, and Solo, which is given as the scene folder
  // itself.
  for (const char* folder : {"x/2014/Same", "x/2021/Same", "p/scene", "q/scene", "r/Solo"}) {
    samples::writeSceneFolder(dir.path(folder), {.width = 40, .height = 30, .maxDisparity = 6});
  }

  const ProcessResult result = runEval({dir.path("x"), dir.path("p"), dir.path("q"), dir.path("r/Solo"),
                                        "--csv", dir.path("t.csv"), "--jobs", "1"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  // Rows are ordered by the name shown, not by the order of the arguments: x is given first, yet
  // its scenes follow those of p and q, which are shown with their whole paths.
  EXPECT_EQ((std::vector<std::string>{dir.path("p") + "/scene", dir.path("q") + "/scene", "2014/Same",
                                      "2021/Same", "Solo", "average"}),
            sceneColumn(csvRows(readText(dir.path("t.csv")))));
}

// Joined tables must not hold one scene twice: the average would count it twice.
TEST(EvalTool, MergeRefusesASceneInTwoTablesOrTwiceInOne) {
  Dataset data;
  const std::string a = data.dir.path("a.json");
  const std::string ab = data.dir.path("ab.json");
  ASSERT_EQ(0, runEval({data.dir.path("a"), "--json", a}).exitCode);
  ASSERT_EQ(0, runEval({data.dir.path("a"), data.dir.path("b"), "--json", ab}).exitCode);
  // Both entries are failed scenes with different errors. A name may not repeat even when neither
  // entry has figures that could enter the average.
  const std::string twice = "{\"method\": [], \"scenes\": [{\"scene\": \"s\", \"error\": \"x\"}, "
                            "{\"scene\": \"s\", \"error\": \"y\"}]}";
  const std::string doubled = data.dir.write("twice.json", std::vector<uint8_t>(twice.begin(), twice.end()));
  struct Case {
    std::vector<std::string> files;
    std::string reason;
  } const kCases[] = {
      {{a, ab}, "scene1 is in both " + a + " and " + ab + " (a scene may be joined once)"},
      {{a, a}, "scene1 is in both " + a + " and " + a + " (a scene may be joined once)"},
      {{doubled}, "s is twice in " + doubled + " (a scene may be joined once)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> arguments = {"--merge"};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    // Names an output file so that the last check of the loop can show that a refused merge leaves
    // no table behind.
    arguments.insert(arguments.end(), {"--csv", data.dir.path("merged.csv")});

    const ProcessResult result = runEval(arguments);

    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("stereoprobe-eval: " + c.reason + "\n", result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(std::filesystem::exists(data.dir.path("merged.csv")));
  }
}

TEST(EvalTool, RefusalsExitWithTheirStatus) {
  TempDir dir;
  // An existing folder without scenes, so that the refusals of options below cannot come from a
  // missing folder.
  std::filesystem::create_directories(dir.path("empty"));
  struct Case {
    std::vector<std::string> arguments;
    // 2 for a command line that makes no sense, 1 when the command line is fine but the folders or
    // files it names are not usable. The a.json in the cases with 2 is never created: those
    // refusals must come before any table is read.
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
      {{"--merge", "a.json", "--regions"}, 2, "--merge joins finished tables: drop --regions"},
      {{dir.path("empty"), "--bad-threshold", "3"}, 2, "--bad-threshold needs --regions"},
      {{dir.path("empty"), "--regions", "--discontinuity-width", "21"}, 2, "--discontinuity-width 21 is outside 0..20"},
      {{dir.path("empty"), "--regions", "--ambiguity", "-1"}, 2, "--ambiguity -1 is outside 0..100"},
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
    // Just the first line is compared, since the usage follows it when the command line is wrong.
    // If there is no newline, find gives npos and substr keeps the whole text.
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
  // The help was asked for, so it goes to standard output with exit code 0, while the usage after
  // a wrong command line is looked for in the error stream.
  EXPECT_EQ(0u, help.out.find("usage: stereoprobe-eval DIR..."));
  EXPECT_NE(std::string::npos, help.out.find("  --aggregation A"));  // the method options, shared
  EXPECT_EQ("stereoprobe-eval " STEREOPROBE_VERSION "\n", version.out);
}

}  // namespace
}  // namespace stereoprobe
