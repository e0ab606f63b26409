/*
 * Runs the stereoprobe-disparity executable as a child process on generated frames and compares
 * its exit status, stdout, stderr and written files with results computed in this process. Frames
 * are written to a temporary directory, the tool reads them by path, and windowPair and pairMap
 * load the same files to get the expected map or curve. The command-line options and the
 * MatchParams for the expected result are written out separately, so a change to one needs the
 * same change to the other. Maps and scores are compared exactly, without a tolerance. The failure
 * tests also list the scene's directory after a run to see that nothing was left there.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/names.h"
#include "engine/pair_view.h"
#include "engine/scores.h"
#include "engine/sgm.h"
#include "engine/snapshot.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/map_files.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"
#include "tools/samples/scene.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

// Expected texts below repeat this size as literals ("96 x 64", "\"width\": 96"), and the cost
// curve tests ask for pixel 40, 30, so a new size has to be carried into those as well.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
// The one NaN that bitsOf and the 16-bit expectation use for a pixel without a disparity. Both
// must use the same bit pattern, since bitsOf results are compared as integers.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The executable's path is a macro that must be defined outside this source. The arguments go as a
// list, one entry per option or value, so paths need no quoting here.
ProcessResult runTool(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

// A small scene from our generator (disparities up to 16, texture-less parts, occlusions) with
// its ground truth, written as the tool's users would write it.
struct ScenePair {
  // Declared first so that it is constructed before the paths and destroyed after them. The files
  // exist as long as the ScenePair does, so a test has to keep it alive while it runs the tool or
  // loads a frame.
  TempDir dir;
  std::string left;
  std::string right;
  std::string truth;
  ScenePair() {
    // The seed is fixed, so each test that builds a ScenePair works on the same scene. The
    // expected maps are still computed afresh and not stored.
    const samples::StereoScene scene =
        samples::stereoScene({.width = kWidth, .height = kHeight, .seed = 4, .maxDisparity = 16});
    left = dir.writeBmp("left.bmp", scene.left);
    right = dir.writeBmp("right.bmp", scene.right);
    // The truth is written in the same format that --out uses for a map, so loadGroundTruthFile
    // can read both back.
    truth = dir.write("gt.pfm", io::encodePfm(scene.groundTruth, kWidth, kHeight));
  }
  // Names of everything in the directory, without their paths. A run that leaves an output behind
  // shows up as an extra name.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Both frames loaded into the window's pair, as the window's load buttons load them.
PairPtr windowPair(const std::string& left, const std::string& right) {
  // The order matters: the pair is allocated, then initialised, and then each side is loaded into
  // it. The returned pointer owns the frames, so views made from it must not outlive it.
  PairPtr frames = allocateZeroedPair();
  initialisePair(*frames);
  io::loadFrameFile(left, *frames, Side::Left);
  io::loadFrameFile(right, *frames, Side::Right);
  return frames;
}

// The same map computed in this process from the window's pair.
std::vector<float> pairMap(const std::string& left, const std::string& right,
                           const engine::MatchParams& params) {
  // Held in a local for the whole function, because the sample views below refer to the frames in
  // it.
  const PairPtr frames = windowPair(left, right);
  const auto snapshot = engine::StereoSnapshot::take(engine::sampleViewOf(*frames, Side::Left),
                                                     engine::sampleViewOf(*frames, Side::Right));
  // The outcome can hold something other than a result. In that case std::get throws on the next
  // line, and the calling test fails instead of comparing an empty map.
  engine::Outcome outcome = engine::computeDisparity(snapshot, params, {}, {}, nullptr);
  return std::get<engine::DisparityResult>(outcome).disparity;
}

// Goes through the files on disk and not through the scene's images, so the tool and the
// expectation start from the same bytes.
std::vector<float> engineMap(const ScenePair& pair, const engine::MatchParams& params) {
  return pairMap(pair.left, pair.right, params);
}

// value() throws if the truth did not load, so a broken fixture fails the test here and is not
// scored as an empty truth.
engine::GroundTruth truthOf(const ScenePair& pair) {
  return io::loadGroundTruthFile(pair.truth).truth.value();
}

// Non-finite values all made one NaN, so that maps compare bit for bit.
std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  // NaN is unequal to itself, so comparing the floats directly would fail at each hole. Infinities
  // are folded into the same NaN. Finite values keep their exact bits, which means 0.0 and -0.0
  // count as different.
  for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(std::isfinite(v) ? v : kNaN));
  return bits;
}

// The number after "name": in a one-line JSON object; NaN for null.
double jsonNumber(const std::string& json, const std::string& name) {
  // The closing quote and colon belong to the key, so "bad_1" cannot match inside a longer name
  // that starts the same way.
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key);
  // ADD_FAILURE records the failure and carries on, since a fatal assertion cannot be used in a
  // function that returns a value. The next line then returns NaN, so a caller's equality check
  // fails too.
  if (at == std::string::npos) ADD_FAILURE() << name << " missing from " << json;
  if (at == std::string::npos || json.compare(at + key.size(), 4, "null") == 0) return NAN;
  // strtod stops at the first character that is not part of the number, so the comma or brace that
  // follows needs no handling. The exact comparisons in the tests rely on the tool printing enough
  // digits to give the same double back.
  return std::strtod(json.c_str() + at + key.size(), nullptr);
}

// One run asks for four outputs at once. The PFM and the 16-bit PNG are read back as numbers, and
// the two pictures are compared with images drawn here from the expected map.
TEST(DisparityTool, EveryOutputReadsBackAsTheEnginesMap) {
  ScenePair pair;
  engine::MatchParams params;
  params.radius = 2;
  params.maxDisparity = 20;
  params.leftRightTolerance = 1;
  params.subpixel = true;

  const ProcessResult result = runTool(
      {pair.left, pair.right, "--radius", "2", "--max-disparity", "20", "--lr-check", "1",
       "--subpixel", "--out", pair.dir.path("map.pfm"), "--png16", pair.dir.path("map16.png"),
       "--color", pair.dir.path("colour.png"), "--error-image", pair.dir.path("error.png"), "--gt",
       pair.truth});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const std::vector<float> map = engineMap(pair, params);
  const io::TruthLoad pfm = io::loadGroundTruthFile(pair.dir.path("map.pfm"));
  ASSERT_TRUE(pfm.loaded()) << pfm.reason;
  EXPECT_EQ(bitsOf(map), bitsOf(pfm.truth->disparity));

  io::TruthOptions raw;
  // A scale of 1 keeps the stored 16-bit numbers as they are, so the check sees what was written
  // and not disparities derived from it.
  raw.scale = 1;
  const io::TruthLoad png16 = io::loadGroundTruthFile(pair.dir.path("map16.png"), raw);
  ASSERT_TRUE(png16.loaded()) << png16.reason;
  std::vector<float> kitti;
  for (const float d : map) {
    // The file stores 256 steps per pixel of disparity: 3.5 becomes 896. A disparity of 0 would
    // round to 0, the value that marks a pixel without a disparity, so it is raised to 1. A hole
    // is expected to read back as NaN.
    kitti.push_back(std::isfinite(d) ? std::max(1.0f, std::round(d * 256)) : kNaN);
  }
  EXPECT_EQ(bitsOf(kitti), bitsOf(png16.truth->disparity));

  const QImage colour(QString::fromStdString(pair.dir.path("colour.png")));
  const QImage error(QString::fromStdString(pair.dir.path("error.png")));
  // The range 0..20 has to match the run's disparity range, since the colours depend on it. Both
  // pictures are converted to RGB32 because a decoded PNG may come back in another pixel format
  // than the image drawn here.
  EXPECT_EQ(io::disparityColourImage(map, kWidth, kHeight, 0, 20), colour.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(io::errorImage(map, truthOf(pair)), error.convertToFormat(QImage::Format_RGB32));
  // A position of 0 means that stderr starts with this text. What follows the colon is left open.
  EXPECT_EQ(0u, result.err.find("96 x 64, radius 2, disparities 0..20: ")) << result.err;
}

// "12.35 %", "0.80 px": a score as the summary prints it.
std::string summaryValue(const engine::names::Score& score, double value) {
  char text[32];
  // snprintf cuts the text at the buffer's size and always ends it with a null, so a huge score
  // cannot write past the 32 characters.
  std::snprintf(text, sizeof text, "%.2f", value);
  return text + std::string(score.unit == engine::names::ScoreUnit::Percent ? " %" : " px");
}

// Both reports name each score and holes mode as the table of names does, with the numbers of
// the map scored in this process.
TEST(DisparityTool, JsonAndSummaryScoresAreThoseOfTheSameMapForEachHolesMode) {
  ScenePair pair;
  engine::MatchParams params;
  params.maxDisparity = 20;
  params.uniquenessPercent = 10;
  // Computed once for all modes, because the holes mode enters only in the scoring below and not
  // in the matching.
  const std::vector<float> map = engineMap(pair, params);
  const engine::GroundTruth truth = truthOf(pair);
  for (const engine::names::Choice<engine::HolesMode>& holes : engine::names::holesModes()) {
    SCOPED_TRACE(holes.word);
    const std::vector<std::string> arguments = {pair.left, pair.right, "--max-disparity", "20", "--uniqueness",
                                                "10", "--gt", pair.truth, "--holes", holes.word};
    std::vector<std::string> jsonArguments = arguments;
    jsonArguments.push_back("--json");

    // The same arguments are run twice, with and without --json, so the JSON on stdout and the
    // summary on stderr are checked against one set of scores.
    const ProcessResult result = runTool(jsonArguments);
    const ProcessResult summary = runTool(arguments);

    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ("", result.err);  // no progress: stderr is not a terminal here
    const engine::Scores s = engine::scoreMap(map, truth, holes.value);
    const std::string& json = result.out;
    // The command line gives neither a radius nor a minimum disparity, so this also fixes their
    // defaults, 4 and 0, as well as the order of the leading fields.
    EXPECT_EQ(0u, json.find("{\"width\": 96, \"height\": 64, \"radius\": 4, \"min_disparity\": 0, "
                            "\"max_disparity\": 20, \"valid_percent\": ")) << json;
    for (const engine::names::Score& score : engine::names::scores()) {
      // score.value is a pointer to a member of Scores, so the table drives both the lookup in s
      // and the JSON key. A score that joins the table is checked here without a new line. A null
      // in the JSON reads as NaN and fails the equality.
      EXPECT_EQ(s.*score.value, jsonNumber(json, score.key)) << score.key;
    }
    EXPECT_EQ(double(s.knownPixels), jsonNumber(json, engine::names::kKnownPixelsKey));
    // The share of finite pixels: with 96 x 64 = 6144 pixels, 4608 finite ones give 75. The result
    // is compared as an exact double, so the order of the multiplication and the division matters.
    const double valid = 100.0 * double(std::count_if(map.begin(), map.end(),
                                                      [](float d) { return std::isfinite(d); })) /
                         double(map.size());
    EXPECT_EQ(valid, jsonNumber(json, "valid_percent"));
    EXPECT_GE(jsonNumber(json, "ms"), 0.0);
    EXPECT_EQ('\n', json.back());
    ASSERT_EQ(0, summary.exitCode) << summary.err;
    EXPECT_NE(std::string::npos, summary.err.find("against the ground truth (" + std::to_string(s.knownPixels) +
                                                  " known pixels, holes " + holes.word + "):\n  "))
        << summary.err;
    for (const engine::names::Score& score : engine::names::scores()) {
      EXPECT_NE(std::string::npos, summary.err.find(std::string(score.caption) + " " +
                                                    summaryValue(score, s.*score.value)))
          << score.caption << " in " << summary.err;
    }
  }
}

// The tool reads each frame into buffers of the frame's own size, the window into the pair's
// arrays of 2048 x 1536: one map from both, at the sizes' edges and from either way a frame is
// read (the exact BMP reader's rows, Qt's decoding of a PNG). The cost curve reads the frames in
// the pair's layout at the frame's own stride: one curve from both too.
TEST(DisparityTool, ReadsFramesOfEverySizeAsThePairHoldsThem) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    const char* form;
  } const kCases[] = {
      {"one pixel", 1, 1, "bmp"},       {"one pixel", 1, 1, "png"},
      {"odd width", 3, 7, "bmp"},       {"odd width", 37, 11, "png"},
      {"one row", 45, 1, "png"},        {"one column", 1, 19, "bmp"},
      {"the largest frame", 2048, 1536, "png"},
  };
  // Must say the same as the options of the map run below: radius 1, disparities 0..7 and a
  // left-right tolerance of 1.
  const engine::MatchParams params{.radius = 1, .minDisparity = 0, .maxDisparity = 7,
                                   .leftRightTolerance = 1};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.width) + " x " +
                 std::to_string(c.height) + " " + c.form);
    TempDir dir;
    // The square is a third of the width: 12 for a width of 37, and 0 for a width of 1, where the
    // frame has no square. Both shifts have a size within the 7 disparities that are searched.
    const samples::StereoImages images = samples::randomDotPair(
        {.width = c.width, .height = c.height, .seed = 3, .backgroundShiftX = -2, .squareShiftX = -5, .squareSize = c.width / 3});
    const auto write = [&](const std::string& name, const samples::Image& image) {
      // form is a C string, so it is wrapped in a std::string to compare the characters and not
      // the addresses.
      if (std::string(c.form) == "bmp") return dir.writeBmp(name + ".bmp", image);
      return dir.write(name + ".png", samples::encodeWithQt(samples::toQImage(image), "png", 100));
    };
    const std::string left = write("left", images.left);
    const std::string right = write("right", images.right);
    // The pixel is derived from the frame's size, for example 19, 6 in the 37 x 11 frame. The
    // costCurve call below repeats the same expressions and has to stay in step with them.
    const std::string x = std::to_string(c.width / 2 + 1);
    const std::string y = std::to_string(c.height / 2 + 1);
    const PairPtr frames = windowPair(left, right);
    const std::vector<int32_t> curve =
        engine::costCurve(engine::sampleViewOf(*frames, Side::Left),
                          engine::sampleViewOf(*frames, Side::Right), c.width / 2 + 1, c.height / 2 + 1, 1, 0, 7);

    const ProcessResult map = runTool({left, right, "--radius", "1", "--max-disparity", "7",
                                       "--lr-check", "1", "--out", dir.path("map.pfm")});
    const ProcessResult curveLines = runTool({left, right, "--cost-curve", x, y, "--radius", "1",
                                              "--max-disparity", "7"});

    ASSERT_EQ(0, map.exitCode) << map.err;
    const io::TruthLoad written = io::loadGroundTruthFile(dir.path("map.pfm"));
    ASSERT_TRUE(written.loaded()) << written.reason;
    EXPECT_EQ(bitsOf(pairMap(left, right, params)), bitsOf(written.truth->disparity));
    std::string expected;
    // The range 0..7 has eight entries and starts at 0, so here the index into the curve is the
    // disparity itself.
    for (int32_t d = 0; d < 8; ++d) expected += std::to_string(d) + "\t" + std::to_string(curve[size_t(d)]) + "\n";
    EXPECT_EQ(expected, curveLines.out);
  }
}

TEST(DisparityTool, CostCurvePrintsTheEnginesCurveAndNothingElse) {
  ScenePair pair;
  PairPtr frames = allocateZeroedPair();
  initialisePair(*frames);
  io::loadFrameFile(pair.left, *frames, Side::Left);
  io::loadFrameFile(pair.right, *frames, Side::Right);
  // The numbers after the views are x, y, radius, minimum and maximum disparity, in the same order
  // as the options given to the tool below.
  const std::vector<int32_t> curve =
      engine::costCurve(engine::sampleViewOf(*frames, Side::Left),
                        engine::sampleViewOf(*frames, Side::Right), 40, 30, 3, -2, 5);

  const ProcessResult result = runTool({pair.left, pair.right, "--cost-curve", "40", "30",
                                        "--radius", "3", "--min-disparity", "-2",
                                        "--max-disparity", "5"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  std::string expected;
  // Entry k belongs to disparity k - 2, because the range starts at -2: k = 0 is -2 and k = 7 is
  // 5. Each line is the disparity, a tab and the cost.
  for (int32_t k = 0; k < 8; ++k) expected += std::to_string(k - 2) + "\t" + std::to_string(curve[k]) + "\n";
  EXPECT_EQ(expected, result.out);
  // Together with the exact match of stdout, this shows that the curve comes without a summary or
  // progress text.
  EXPECT_EQ("", result.err);
}

// The map and scores of each method as the engine makes them in this process, and the method
// as the JSON names it, defaults filled in.
TEST(DisparityTool, JsonNamesTheMethodAndScoresItsMap) {
  ScenePair pair;
  const engine::GroundTruth truth = truthOf(pair);
  struct Case {
    std::vector<std::string> arguments;
    engine::MatchParams params;
    std::string method;  // the JSON's method fields
  } const kCases[] = {
      {{}, {.maxDisparity = 20},
       "\"cost\": \"sad\", \"aggregation\": \"box\", \"p1\": 1296, \"p2\": 10368"},
      {{"--cost", "census"}, {.maxDisparity = 20, .cost = engine::CostKind::Census},
       "\"cost\": \"census\", \"census_radius\": 2, \"aggregation\": \"box\", \"p1\": 648, "
       "\"p2\": 5184"},
      {{"--cost", "census", "--census-radius", "3", "--radius", "0", "--aggregation", "sgm8"},
       {.radius = 0, .maxDisparity = 20, .cost = engine::CostKind::Census, .censusRadius = 3,
        .aggregation = engine::Aggregation::Sgm8},
       "\"cost\": \"census\", \"census_radius\": 3, \"aggregation\": \"sgm8\", \"p1\": 16, "
       "\"p2\": 128"},
      {{"--radius", "1", "--aggregation", "sgm4", "--p1", "0", "--p2", "0", "--uniqueness", "5"},
       {.radius = 1, .maxDisparity = 20, .uniquenessPercent = 5,
        .aggregation = engine::Aggregation::Sgm4, .p1 = 0, .p2 = 0},
       "\"cost\": \"sad\", \"aggregation\": \"sgm4\", \"p1\": 0, \"p2\": 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.method);
    std::vector<std::string> arguments = {pair.left, pair.right, "--max-disparity", "20", "--gt",
                                          pair.truth, "--json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const ProcessResult result = runTool(arguments);

    ASSERT_EQ(0, result.exitCode) << result.err;
    // No --holes is passed, so scoring with Bad here also fixes that mode as the tool's default.
    const engine::Scores s = engine::scoreMap(engineMap(pair, c.params), truth, engine::HolesMode::Bad);
    // Including the first score's key pins the end of the method fields: nothing may stand between
    // "p2" and the scores.
    EXPECT_NE(std::string::npos, result.out.find(c.method + ", \"bad_0.5\": ")) << result.out;
    EXPECT_EQ(s.bad2, jsonNumber(result.out, "bad_2"));
    EXPECT_EQ(s.avgerr, jsonNumber(result.out, "avgerr"));
    EXPECT_EQ(s.density, jsonNumber(result.out, "density"));
  }
}

// Every cost and aggregation of the table of names is read by its word and written back by it,
// and the map is the engine's for that value.
TEST(DisparityTool, EveryCostAndAggregationIsReadAndWrittenByItsWord) {
  ScenePair pair;
  const engine::GroundTruth truth = truthOf(pair);
  for (const engine::names::Choice<engine::CostKind>& cost : engine::names::costs()) {
    for (const engine::names::Choice<engine::Aggregation>& aggregation : engine::names::aggregations()) {
      SCOPED_TRACE(std::string(cost.word) + " " + aggregation.word);
      // P1 and P2 are left at their defaults on both sides, so the scores agree only if the tool
      // and the engine fill them in alike for each combination.
      const engine::MatchParams params{.radius = 1, .maxDisparity = 12, .cost = cost.value,
                                       .aggregation = aggregation.value};

      const ProcessResult result = runTool({pair.left, pair.right, "--radius", "1", "--max-disparity", "12",
                                            "--cost", cost.word, "--aggregation", aggregation.word, "--gt",
                                            pair.truth, "--json"});

      ASSERT_EQ(0, result.exitCode) << result.err;
      EXPECT_NE(std::string::npos, result.out.find("\"cost\": \"" + std::string(cost.word) + "\"")) << result.out;
      EXPECT_NE(std::string::npos, result.out.find("\"aggregation\": \"" + std::string(aggregation.word) + "\""))
          << result.out;
      const engine::Scores s = engine::scoreMap(engineMap(pair, params), truth, engine::HolesMode::Bad);
      EXPECT_EQ(s.bad1, jsonNumber(result.out, "bad_1"));
      EXPECT_EQ(s.rms, jsonNumber(result.out, "rms"));
    }
  }
}

TEST(DisparityTool, CostCurveWithAggregationPrintsBothCurves) {
  ScenePair pair;
  PairPtr frames = allocateZeroedPair();
  initialisePair(*frames);
  io::loadFrameFile(pair.left, *frames, Side::Left);
  io::loadFrameFile(pair.right, *frames, Side::Right);
  // The penalties are given explicitly, so this test does not depend on how defaults are derived
  // from the window.
  const engine::MatchParams params{.radius = 1, .minDisparity = -2, .maxDisparity = 5,
                                   .cost = engine::CostKind::Census,
                                   .aggregation = engine::Aggregation::Sgm8, .p1 = 3, .p2 = 40};
  const engine::PixelCurves curves = engine::pixelCurves(
      engine::sampleViewOf(*frames, Side::Left), engine::sampleViewOf(*frames, Side::Right), 40, 30, params);

  const ProcessResult result = runTool({pair.left, pair.right, "--cost-curve", "40", "30",
                                        "--radius", "1", "--min-disparity", "-2",
                                        "--max-disparity", "5", "--cost", "census",
                                        "--aggregation", "sgm8", "--p1", "3", "--p2", "40"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  // Fatal on purpose: the loop below indexes the aggregated curve up to 7, so a shorter one has to
  // stop the test first.
  ASSERT_EQ(8u, curves.aggregated.size());
  std::string expected;
  for (int32_t k = 0; k < 8; ++k) {
    // With an aggregation chosen, a line has three columns: disparity, matching cost and
    // aggregated cost. With the default box, as in the test before, it has two.
    expected += std::to_string(k - 2) + "\t" + std::to_string(curves.cost[k]) + "\t" +
                std::to_string(curves.aggregated[k]) + "\n";
  }
  EXPECT_EQ(expected, result.out);
  EXPECT_EQ("", result.err);
}

TEST(DisparityTool, RefusalsExitWithTheirStatusAndLeaveNoFile) {
  ScenePair pair;
  // The extra inputs live in a directory of their own, so the scene's directory holds exactly its
  // three files and the listing at the end stays a fixed list.
  TempDir other;
  const samples::StereoScene smaller = samples::stereoScene({.width = 32, .height = 32});
  const std::string smallRight = other.writeBmp("small.bmp", smaller.right);
  const std::string smallTruth = other.write("small.pfm", io::encodePfm(smaller.groundTruth, 32, 32));
  const std::string hostileTruth = other.write("hostile.pfm", {'P', 'f', '\n', '9', '9'});
  // Put before each case's own arguments, so every refused run has also asked for a map and a
  // colour picture that must not appear. It is also why the --cost-curve case is told to drop
  // --out.
  const std::vector<std::string> outputs = {"--out", pair.dir.path("map.pfm"), "--color",
                                            pair.dir.path("colour.png")};
  // Status 1 stands for files that cannot be read, written or matched in size, and 2 for a command
  // line that is refused.
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string firstLine;  // of stderr
  } const kCases[] = {
      {{pair.left, other.path("none.bmp")}, 1, "cannot open " + other.path("none.bmp") + ": No such file or directory"},
      {{pair.left, smallRight}, 1,
       pair.left + " is 96 x 64 but " + smallRight + " is 32 x 32: the frames must be of one size"},
      {{pair.left, pair.right, "--gt", smallTruth}, 1,
       "cannot read " + smallTruth + ": 96 x 64 expected, 32 x 32 found"},
      {{pair.left, pair.right, "--gt", hostileTruth}, 1,
       "cannot read " + hostileTruth + ": the PFM header is cut short"},
      {{pair.left, pair.right, "--png16", pair.dir.path("m.png"), "--min-disparity", "-4"}, 2,
       "--png16 holds disparities 0..255 only; the range is -4..63"},
      {{pair.left, pair.right, "--error-image", pair.dir.path("e.png")}, 2, "--error-image needs --gt"},
      {{pair.left, pair.right, "--radius", "11"}, 2, "radius 11 is outside 0..10"},
      {{pair.left, pair.right, "--min-disparity", "9", "--max-disparity", "3"}, 2,
       "minimum disparity 9 is above the maximum 3"},
      {{pair.left, pair.right, "--radius", "two"}, 2, "--radius needs an integer, not \"two\""},
      {{pair.left, pair.right, "--holes", "ignore"}, 2, "--holes is bad, exclude or fill, not \"ignore\""},
      {{pair.left, pair.right, "--gt-scale", "4"}, 2, "--gt-scale needs --gt"},
      {{pair.left, pair.right, "--holes", "fill"}, 2, "--holes needs --gt"},
      {{pair.left, pair.right, "--cost-curve", "3", "4"}, 2,
       "--cost-curve computes nothing else: drop --out"},
      {{pair.left, pair.right, "--cost-curve", "3"}, 2, "--cost-curve needs two values"},
      {{pair.left, pair.right, "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{pair.left, pair.right, "--cost", "ncc"}, 2, "--cost is sad or census, not \"ncc\""},
      {{pair.left, pair.right, "--aggregation", "sgm16"}, 2,
       "--aggregation is box, sgm4 or sgm8, not \"sgm16\""},
      {{pair.left, pair.right, "--cost", "census", "--census-radius", "4"}, 2,
       "census radius 4 is outside 1..3"},
      {{pair.left, pair.right, "--cost", "census", "--census-radius", "0"}, 2,
       "census radius 0 is outside 1..3"},
      {{pair.left, pair.right, "--census-radius", "2"}, 2, "--census-radius needs --cost census"},
      {{pair.left, pair.right, "--p1", "3"}, 2, "--p1 needs --aggregation sgm4 or sgm8"},
      {{pair.left, pair.right, "--aggregation", "box", "--p2", "30"}, 2,
       "--p2 needs --aggregation sgm4 or sgm8"},
      {{pair.left, pair.right, "--aggregation", "sgm8", "--p1", "-1"}, 2, "P1 -1 is negative"},
      {{pair.left, pair.right, "--aggregation", "sgm4", "--p1", "9", "--p2", "8"}, 2,
       "P2 8 is below P1 9"},
      {{pair.left}, 2, "expected two frames, LEFT and RIGHT"},
      {{pair.left, pair.right, "--regions"}, 2, "--regions needs --gt"},
      {{pair.left, pair.right, "--cause-image", pair.dir.path("c.png")}, 2, "--cause-image needs --gt"},
      {{pair.left, pair.right, "--gt", pair.truth, "--ambiguity", "20"}, 2,
       "--ambiguity needs --regions or --cause-image"},
      {{pair.left, pair.right, "--gt", pair.truth, "--regions", "--textureless-width", "21"}, 2,
       "--textureless-width 21 is outside 0..20"},
      {{pair.left, pair.right, "--gt", pair.truth, "--regions", "--discontinuity-width", "-1"}, 2,
       "--discontinuity-width -1 is outside 0..20"},
      {{pair.left, pair.right, "--gt", pair.truth, "--regions", "--textureless-threshold", "-4"}, 2,
       "--textureless-threshold -4 is outside 0..255"},
      {{pair.left, pair.right, "--gt", pair.truth, "--regions", "--discontinuity-gap", "-2"}, 2,
       "--discontinuity-gap needs a number of at least 0, not \"-2\""},
      {{pair.left, pair.right, "--gt", pair.truth, "--cause-image", pair.dir.path("c.png"), "--bad-threshold", "x"},
       2, "--bad-threshold needs a number of at least 0, not \"x\""},
      {{pair.left, pair.right, "--confidence", "cost"}, 2, "--confidence needs --confidence-out"},
      {{pair.left, pair.right, "--confidence-out", pair.dir.path("c.pfm"), "--confidence", "peak"}, 2,
       "--confidence is ratio, cost or curvature, not \"peak\""},
      {{pair.left, pair.right, "--gt", smallTruth, "--regions", "--cause-image", pair.dir.path("c.png")}, 1,
       "cannot read " + smallTruth + ": 96 x 64 expected, 32 x 32 found"},
      // A later output that cannot be written takes the earlier ones with it.
      {{pair.left, pair.right, "--png16", pair.dir.path("missing/m.png")}, 1,
       "cannot write " + pair.dir.path("missing/m.png") + ": No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstLine);
    std::vector<std::string> arguments = outputs;
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const ProcessResult result = runTool(arguments);

    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ("", result.out);
    // Only the first line is compared, as a refused command line is followed by the usage. Without
    // a line break, find returns npos and substr keeps the whole text.
    EXPECT_EQ("stereoprobe-disparity: " + c.firstLine, result.err.substr(0, result.err.find('\n')));
    if (c.exitCode == 2) {
      EXPECT_NE(std::string::npos, result.err.find("usage: stereoprobe-disparity"));
    }
    EXPECT_EQ((std::vector<std::string>{"gt.pfm", "left.bmp", "right.bmp"}), pair.files());
  }
}

// Each output that cannot be written is named with the system's reason, and the run leaves no
// file behind: neither it nor the outputs that could be.
TEST(DisparityTool, AnOutputThatCannotBeWrittenFailsAndLeavesNoFile) {
  ScenePair pair;
  const std::string text = "cam0=[96 0 47.5; 0 96 31.5; 0 0 1]\ndoffs=0\nbaseline=100\n";
  // Written before the listing is taken below, so the calibration file counts as present from the
  // start. Its centre 47.5, 31.5 is the middle of a 96 x 64 frame: (96 - 1) / 2 and (64 - 1) / 2.
  const std::string calib = pair.dir.write("calib.txt", std::vector<uint8_t>(text.begin(), text.end()));
  // Uses a regular file as if it were a directory, which the system refuses with "Not a
  // directory". The other two cases name a directory as the output file and a path under a
  // directory that does not exist.
  const std::string underFile = pair.truth + "/map.pfm";
  const std::string missing = pair.dir.path("missing/cloud.ply");
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  } const kCases[] = {
      {{"--out", underFile, "--color", pair.dir.path("colour.png")},
       "cannot write " + underFile + ": Not a directory"},
      {{"--color", pair.dir.path("colour.png"), "--out", pair.dir.path("")},
       "cannot write " + pair.dir.path("") + ": Is a directory"},
      {{"--out", pair.dir.path("map.pfm"), "--calib", calib, "--ply", missing},
       "cannot write " + missing + ": No such file or directory"},
  };
  const std::vector<std::string> before = pair.files();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> arguments = {pair.left, pair.right, "--max-disparity", "8"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const ProcessResult result = runTool(arguments);

    EXPECT_EQ(1, result.exitCode);
    // The whole of stderr is compared here: one line with the reason, and no usage text, since the
    // command line itself was valid.
    EXPECT_EQ("stereoprobe-disparity: " + c.reason + "\n", result.err);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(before, pair.files());
  }
}

// "[--cost sad|census]": an option's choices in the usage, as the table of names has them.
template <class Value>
std::string usageChoices(const char* option, std::span<const engine::names::Choice<Value>> choices) {
  // The words are joined in the table's order with a bar before each one but the first, so a
  // reordered table changes the text that the help has to contain.
  std::string text = std::string("[") + option + " ";
  for (size_t k = 0; k < choices.size(); ++k) text.append(k == 0 ? "" : "|").append(choices[k].word);
  return text + "]";
}

TEST(DisparityTool, AnswersHelpAndVersion) {
  const ProcessResult help = runTool({"--help"});
  const ProcessResult version = runTool({"--version"});

  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.out.find("usage: stereoprobe-disparity LEFT RIGHT"));
  // The choices come from the same tables the other tests loop over, so a new cost, aggregation or
  // holes mode must also show up in the help.
  for (const std::string& choices : {usageChoices("--cost", engine::names::costs()),
                                     usageChoices("--aggregation", engine::names::aggregations()),
                                     usageChoices("--holes", engine::names::holesModes())}) {
    EXPECT_NE(std::string::npos, help.out.find(choices)) << choices;
  }
  EXPECT_NE(std::string::npos, help.out.find("--cost-curve X Y"));
  // These lines state the default penalties, with A the pixels of the window and N the census
  // neighbours. They must agree with the numbers in JsonNamesTheMethodAndScoresItsMap: 16 * 81 =
  // 1296 and 24 * 81 / 3 = 648.
  EXPECT_NE(std::string::npos, help.out.find("SAD P1 = 16 A,\n"));
  EXPECT_NE(std::string::npos, help.out.find("census P1 = N A / 3, P2 = 8 N A / 3"));
  EXPECT_EQ(0, version.exitCode);
  // The version macro is a string literal joined to its neighbours at compile time, so the test
  // and the tool must be built with the same value.
  EXPECT_EQ("stereoprobe-disparity " STEREOPROBE_VERSION "\n", version.out);
}

}  // namespace
}  // namespace stereoprobe
