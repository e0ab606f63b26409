// stereoprobe-disparity with scene folders and calibrations: what it writes and reports against
// the engine, the depth and the point cloud computed in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/cost_curve.h"
#include "engine/depth.h"
#include "engine/disparity.h"
#include "engine/frame_colours.h"
#include "engine/pair_view.h"
#include "engine/scores.h"
#include "engine/snapshot.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/map_files.h"
#include "io/ply_file.h"
#include "io/scene_folder.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

// Several literals below follow from this size: the principal point 47.5, 31.5 is (96 - 1) / 2,
// (64 - 1) / 2, and the expected JSON and messages spell out 96 and 64. Change them together.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

ProcessResult runTool(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

// A missing file reads as empty, so a comparison with encoded bytes fails instead of throwing.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The number after "name": in a one-line JSON object, from `from` on; NaN for null.
double jsonNumber(const std::string& json, const std::string& name, size_t from = 0) {
  // The quotes and colon are part of the key, so asking for "d1" cannot match inside a longer
  // name.
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key, from);
  if (at == std::string::npos) ADD_FAILURE() << name << " missing from " << json;
  // A missing name is recorded as a failure and still returns NaN, so the caller runs on; a null
  // returns NaN without a failure.
  if (at == std::string::npos || json.compare(at + key.size(), 4, "null") == 0) return NAN;
  // strtod stops at the comma or brace after the number, so the value needs no cutting out.
  return std::strtod(json.c_str() + at + key.size(), nullptr);
}

// The same names occur twice in the output, for all pixels and inside nonocc, and `from` picks
// which set is read. Equality is exact, and since NaN equals nothing, the scores passed in must be
// finite.
void expectScores(const engine::Scores& s, const std::string& json, size_t from) {
  EXPECT_EQ(s.bad05, jsonNumber(json, "bad_0.5", from));
  EXPECT_EQ(s.bad1, jsonNumber(json, "bad_1", from));
  EXPECT_EQ(s.bad2, jsonNumber(json, "bad_2", from));
  EXPECT_EQ(s.bad4, jsonNumber(json, "bad_4", from));
  EXPECT_EQ(s.avgerr, jsonNumber(json, "avgerr", from));
  EXPECT_EQ(s.rms, jsonNumber(json, "rms", from));
  EXPECT_EQ(s.density, jsonNumber(json, "density", from));
  EXPECT_EQ(s.d1, jsonNumber(json, "d1", from));
  EXPECT_EQ(double(s.knownPixels), jsonNumber(json, "known_pixels", from));
}

// A generated scene folder and, computed in this process, what the tool must make of it.
struct Scene {
  // First of the members, as the others may rely on it and it is destroyed last, after the pair.
  TempDir dir;
  std::string folder;
  // Kept for the life of the scene because the tests view the frames again for colours and cost
  // curves, not only for the map.
  PairPtr pair = allocateZeroedPair();
  // The shift displaces the rows of the pair and is 0 except in the rectification test.
  explicit Scene(int32_t verticalShift = 0) {
    folder = dir.path("Scene");
    samples::writeSceneFolder(folder, {.width = kWidth, .height = kHeight, .seed = 4, .maxDisparity = 16,
                                       .verticalShift = verticalShift});
    initialisePair(*pair);
    io::loadFrameFile(folder + "/im0.png", *pair, Side::Left);
    io::loadFrameFile(folder + "/im1.png", *pair, Side::Right);
  }
  // Computes the map afresh from the loaded frames with no extras and returns only the
  // disparities. std::get throws if the engine gave no result.
  std::vector<float> map(const engine::MatchParams& params) const {
    const auto snapshot = engine::StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                       engine::sampleViewOf(*pair, Side::Right));
    return std::get<engine::DisparityResult>(engine::computeDisparity(snapshot, params, {}, {}, nullptr))
        .disparity;
  }
  // Lists only the top level of the temporary folder, so outputs under test must be aimed there to
  // be noticed. Sorted because directory iteration has no fixed order, and two lists are compared
  // for equality.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Leaves the other parameters at their defaults, to match a run of the tool that passes no further
// options.
engine::MatchParams rangeOf(int32_t maxDisparity) {
  engine::MatchParams params;
  params.maxDisparity = maxDisparity;
  return params;
}

TEST(SceneTool, OpensAFolderWithTheRangeFromNdispAndScoresAllAndNonOccludedPixels) {
  Scene scene;
  const std::vector<float> map = scene.map(rangeOf(16));  // ndisp 17
  const engine::GroundTruth truth = io::loadGroundTruthFile(scene.folder + "/disp0GT.pfm").truth.value();
  const engine::OcclusionMask mask = io::loadOcclusionMaskFile(scene.folder + "/mask0nocc.png", {kWidth, kHeight}).mask.value();

  const ProcessResult result = runTool({"--scene", scene.folder, "--json"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const std::string& json = result.out;
  // Position 0 means the output starts with this text. Nothing but the folder is passed, so the
  // radius is the default and the range comes from calib.txt.
  EXPECT_EQ(0u, json.find("{\"width\": 96, \"height\": 64, \"radius\": 4, \"min_disparity\": 0, "
                          "\"max_disparity\": 16, ")) << json;
  const size_t nonocc = json.find("\"nonocc\": {");
  ASSERT_NE(std::string::npos, nonocc) << json;
  // The text is cut off before nonocc, so a score missing from the outer object cannot be
  // satisfied by the one of the same name inside it.
  expectScores(engine::scoreMap(map, truth, engine::HolesMode::Bad), json.substr(0, nonocc), 0);
  // The same scoring with the occluded pixels taken out of the truth, read from nonocc onwards.
  expectScores(engine::scoreMap(map, engine::nonOccludedTruth(truth, mask), engine::HolesMode::Bad), json, nonocc);
  EXPECT_EQ(double(kWidth * kHeight), jsonNumber(json, "known_pixels"));  // the truth is known everywhere
  // Shows that the mask really removed something; otherwise both sets of scores could be equal and
  // the check above would prove little.
  EXPECT_LT(jsonNumber(json, "known_pixels", nonocc), double(kWidth * kHeight));
}

// The folder's ndisp alone would give 16, so a reported 20 can only come from the option.
TEST(SceneTool, GivenRangeWinsOverNdispAndAFolderWithoutMaskHasNoNonOccludedScores) {
  Scene scene;
  std::filesystem::remove(scene.folder + "/mask0nocc.png");

  const ProcessResult result = runTool({"--scene", scene.folder, "--max-disparity", "20", "--json"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ(20, jsonNumber(result.out, "max_disparity"));
  EXPECT_EQ(std::string::npos, result.out.find("nonocc"));
}

// Depth and points through either calibration form, for frames given one by one: the files hold
// exactly what the depth functions make of the engine's map.
TEST(SceneTool, DepthAndPointCloudAreTheMapsThroughTheCalibration) {
  Scene scene;
  // The baseline follows from the fourth entries of the two matrices and the focal length: (8 -
  // (-40)) / 96 = 0.5, the value in the camera below. The 8 of the left matrix is not zero, so
  // using the right matrix alone would give the wrong result.
  const std::string kitti =
      "calib_time: 01-Jan-2020 00:00:00\n"
      "P_rect_02: 96 0 47.5 8 0 96 31.5 0 0 0 1 0\n"
      "P_rect_03: 96 0 47.5 -40 0 96 31.5 0 0 0 1 0\n";
  // The camera is written out by hand and not loaded, so an error in reading the calibration shows
  // up as different depths. This KITTI text has no ndisp, hence the default range up to 63.
  struct Case {
    const char* name;
    std::string calibration;  // written to a file for --calib
    engine::Camera camera;
    int32_t maxDisparity;     // the range the run takes: 0..ndisp - 1, or the default 0..63
    bool ascii;
  } const kCases[] = {
      {"Middlebury, binary", scene.folder + "/calib.txt", {96, 47.5, 31.5, 100, 0}, 16, false},
      {"KITTI, ASCII", scene.dir.write("kitti.txt", bytesOf(kitti)), {96, 47.5, 31.5, 0.5, 0}, 63, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> map = scene.map(rangeOf(c.maxDisparity));
    std::vector<std::string> arguments = {scene.folder + "/im0.png", scene.folder + "/im1.png", "--calib",
                                          c.calibration, "--depth-out", scene.dir.path("z.pfm"), "--ply",
                                          scene.dir.path("cloud.ply")};
    // Binary is the tool's default form, so only the ASCII case needs an option.
    if (c.ascii) arguments.push_back("--ply-ascii");

    const ProcessResult result = runTool(arguments);

    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::vector<float> depth = engine::depthMap(map, kWidth, kHeight, c.camera);
    // Expected bytes come from the same encoder the library offers, so header and values are both
    // compared.
    EXPECT_EQ(io::encodePfm(depth, kWidth, kHeight), readAll(scene.dir.path("z.pfm")));
    const std::vector<uint8_t> rgb = engine::rgbOf(engine::sampleViewOf(*scene.pair, Side::Left));
    const auto points = engine::pointCloud(map, kWidth, kHeight, c.camera, rgb);
    EXPECT_EQ(io::encodePly(points, c.ascii ? io::PlyForm::Ascii : io::PlyForm::BinaryLittleEndian),
              readAll(scene.dir.path("cloud.ply")));
    // An empty cloud on both sides would also compare equal; more than 3072 of the 6144 pixels
    // must have become points.
    EXPECT_GT(points.size(), size_t(kWidth * kHeight / 2));
  }
}

// One pair has agreeing rows and one is generated 2 rows off. Each is run twice, since the JSON
// goes to stdout and the verdict in words to stderr.
TEST(SceneTool, RectificationCheckReportsTheRowsThePairIsOffBy) {
  for (const int32_t shift : {0, 2}) {
    SCOPED_TRACE(shift);
    Scene scene(shift);

    const ProcessResult json = runTool({"--scene", scene.folder, "--check-rectification", "--json"});
    const ProcessResult text = runTool({"--scene", scene.folder, "--check-rectification", "--max-dy", "3"});

    ASSERT_EQ(0, json.exitCode) << json.err;
    EXPECT_EQ(shift, jsonNumber(json.out, "dy_median"));
    // The median must hit the shift exactly, while the mean may stray a quarter of a row. At least
    // 6 of the 24 grid pixels must have given a measurement, so that the median rests on more than
    // a few.
    EXPECT_LE(jsonNumber(json.out, "dy_mean_abs"), shift + 0.25);
    EXPECT_GE(jsonNumber(json.out, "dy_points"), 6);  // of 6 x 4 grid pixels
    // Begins at the colon, leaving the text before it unchecked. The calibration's figures appear
    // in both verdicts because the generator records the shift in calib.txt.
    const std::string verdict = shift == 0 ? ": rectified (the calibration states dyavg 0.00, dymax 0.00)\n"
                                           : ": the rows are off by about 2 (the calibration states "
                                             "dyavg 2.00, dymax 2.00)\n";
    ASSERT_EQ(0, text.exitCode) << text.err;
    EXPECT_NE(std::string::npos, text.err.find(verdict)) << text.err;
  }
}

// The curve at a pixel is taken over the range its map is: a calibration's or a scene's ndisp
// unless --max-disparity is given; a --min-disparity above that range is refused as the map's is.
TEST(SceneTool, CostCurveTakesTheRangeTheMapTakes) {
  Scene scene;
  const std::string left = scene.folder + "/im0.png";
  const std::string right = scene.folder + "/im1.png";
  const std::string calib = scene.folder + "/calib.txt";
  // Both ends of the range are included, so -3..20 stands for 24 costs and 16..16 for a single
  // one.
  struct Case {
    std::vector<std::string> arguments;
    int32_t minDisparity;
    int32_t maxDisparity;
  } const kCases[] = {
      {{left, right, "--calib", calib}, 0, 16},  // ndisp 17
      {{"--scene", scene.folder}, 0, 16},
      {{left, right, "--calib", calib, "--min-disparity", "-3", "--max-disparity", "20"}, -3, 20},
      {{left, right, "--calib", calib, "--min-disparity", "16"}, 16, 16},
      {{left, right}, 0, 63},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    // Pixel 40, 30 and radius 2 are repeated in the pixelCurves call below and must stay equal to
    // it.
    arguments.insert(arguments.end(), {"--cost-curve", "40", "30", "--radius", "2"});

    const ProcessResult result = runTool(arguments);

    ASSERT_EQ(0, result.exitCode) << result.err;
    const engine::MatchParams params{.radius = 2, .minDisparity = c.minDisparity, .maxDisparity = c.maxDisparity};
    const engine::PixelCurves curves = engine::pixelCurves(
        engine::sampleViewOf(*scene.pair, Side::Left), engine::sampleViewOf(*scene.pair, Side::Right), 40, 30, params);
    // Checks this process's own curve first, because the expected text is built from its length.
    ASSERT_EQ(size_t(c.maxDisparity - c.minDisparity + 1), curves.cost.size());
    std::string expected;
    for (size_t k = 0; k < curves.cost.size(); ++k) {
      // Index k is disparity minDisparity + k: in the case starting at -3, the first line is for
      // -3 and the fourth for 0.
      expected += std::to_string(c.minDisparity + int32_t(k)) + "\t" + std::to_string(curves.cost[k]) + "\n";
    }
    EXPECT_EQ(expected, result.out);
    EXPECT_EQ("", result.err);
  }
  // An ndisp of 17 means 0..16, so 17 is the smallest minimum that must be refused; the 16
  // accepted above is the other side of that limit.
  const std::string beyond = "minimum disparity 17 is above the maximum 16 (" + calib +
                             " has ndisp 17; --max-disparity overrides it)";
  // The same request with and without --cost-curve has to end in the same message, as both take
  // their range in the same way.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{left, right, "--calib", calib, "--min-disparity", "17", "--cost-curve", "40", "30"},
        std::vector<std::string>{left, right, "--calib", calib, "--min-disparity", "17"}}) {
    const ProcessResult refused = runTool(arguments);

    EXPECT_EQ(2, refused.exitCode);
    EXPECT_EQ("", refused.out);
    // Only the start is compared, since the usage follows the message.
    EXPECT_EQ(0u, refused.err.find("stereoprobe-disparity: " + beyond + "\nusage: ")) << refused.err;
  }
}

// Each case breaks one thing and expects its first line of stderr, its status and an unchanged
// temporary folder. Status 2 goes with a command line that is wrong in itself, 1 with files or
// folders that cannot serve the request.
TEST(SceneTool, RefusalsExitWithTheirStatusAndLeaveNoFile) {
  Scene scene;
  const std::string left = scene.folder + "/im0.png";
  const std::string right = scene.folder + "/im1.png";
  const std::string bare = scene.dir.path("bare");
  std::filesystem::create_directories(bare);
  for (const char* name : {"im0.png", "im1.png"}) std::filesystem::copy_file(scene.folder + "/" + name, bare + "/" + name);
  // Complete geometry but no truth file beside it, for the --error-image case. Its ndisp of 300
  // gives the range 0..299, too wide for --png16.
  scene.dir.write("bare/calib.txt", bytesOf("cam0=[96 0 47.5; 0 96 31.5; 0 0 1]\ndoffs=0\nbaseline=100\nndisp=300\n"));
  const std::string badTruth = scene.dir.path("badTruth");
  std::filesystem::copy(scene.folder, badTruth);
  // Overwrites the copied truth with a header that ends after its width digits, so the folder
  // looks complete and fails only when the truth is read.
  scene.dir.write("badTruth/disp0GT.pfm", bytesOf("Pf\n99"));
  // Readable and complete, but for frames twice as wide and high as the 96 x 64 ones.
  const std::string otherSize = scene.dir.write("other.txt", bytesOf(
      "cam0=[96 0 47.5; 0 96 31.5; 0 0 1]\ndoffs=0\nbaseline=100\nwidth=192\nheight=128\n"));
  const std::string broken = scene.dir.write("broken.txt", bytesOf("cam0=[96 0 47.5; 0 96 31.5; 0 0 1]\ndoffs=0\n"));
  // Valid as a source of the range, with nothing to compute depth from. The range folder below
  // holds the same situation as a scene.
  const std::string rangeAlone = scene.dir.write("range.txt", bytesOf("width=96\nheight=64\nndisp=17\n"));
  const std::string rangeScene = scene.dir.path("range");
  std::filesystem::create_directories(rangeScene);
  for (const char* name : {"im0.png", "im1.png"}) std::filesystem::copy_file(scene.folder + "/" + name, rangeScene + "/" + name);
  scene.dir.write("range/calib.txt", bytesOf("ndisp=17\n"));
  // Put in front of each case's arguments, so every refused run had been asked for two files. It
  // also makes a further --ply the second one, and explains why the range-only calibration is
  // refused on behalf of --ply.
  const std::vector<std::string> outputs = {"--out", scene.dir.path("map.pfm"), "--ply", scene.dir.path("c.ply")};
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string firstLine;  // of stderr, after "stereoprobe-disparity: "
  } const kCases[] = {
      {{"--scene", scene.folder, left}, 2, "--scene names the frames: drop " + left},
      {{"--scene", scene.folder, "--gt", left}, 2, "--scene brings its own files: drop --gt"},
      {{"--scene", scene.folder, "--calib", broken}, 2, "--scene brings its own files: drop --calib"},
      {{left, right, "--depth-out", scene.dir.path("z.pfm")}, 2,
       "--depth-out needs a calibration: --calib FILE or --scene DIR"},
      {{"--scene", scene.folder, "--ply", scene.dir.path("d.ply")}, 2, "--ply is given twice"},
      {{"--scene", scene.folder, "--max-dy", "2"}, 2, "--max-dy needs --check-rectification"},
      {{"--scene", scene.folder, "--check-rectification", "--max-dy", "17"}, 2, "--max-dy 17 is outside 0..16"},
      {{"--scene", scene.dir.path("none")}, 1, scene.dir.path("none") + " is not a folder"},
      {{"--scene", scene.dir.path("")}, 1, scene.dir.path("") + " is not a scene folder: im0.png is missing"},
      {{left, right, "--calib", broken}, 1, "cannot read " + broken + ": baseline is missing"},
      {{left, right, "--calib", otherSize}, 1,
       otherSize + " is for frames of 192 x 128 but " + left + " is 96 x 64"},
      {{"--scene", badTruth}, 1, "cannot read " + badTruth + "/disp0GT.pfm: the PFM header is cut short"},
      {{left, right, "--calib", rangeAlone}, 1,
       rangeAlone + " has no geometry (no cam0, doffs or baseline, only a range): --ply needs them"},
      {{"--scene", rangeScene, "--depth-out", scene.dir.path("z.pfm")}, 1,
       rangeScene + "/calib.txt has no geometry (no cam0, doffs or baseline, only a range): --depth-out needs them"},
      {{"--scene", bare, "--error-image", scene.dir.path("e.png")}, 1,
       "--error-image needs a ground truth; " + bare + " has none"},
      {{"--scene", bare, "--png16", scene.dir.path("m.png")}, 1,
       "--png16 holds disparities 0..255 only; the calibration's range is 0..299"},
  };
  // Taken once all the fixtures are written, as they lie in the same folder as the outputs.
  const std::vector<std::string> before = scene.files();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstLine);
    std::vector<std::string> arguments = outputs;
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const ProcessResult result = runTool(arguments);

    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ("", result.out);
    // Cut at the first line break, because some refusals print more after it.
    EXPECT_EQ("stereoprobe-disparity: " + c.firstLine, result.err.substr(0, result.err.find('\n')));
    // Compares the names at the top level, which is where each output path of the table points.
    EXPECT_EQ(before, scene.files());
  }
  // Stands outside the table because the shared outputs always include --ply, and with it this
  // refusal could not occur.
  const ProcessResult noPly = runTool({"--scene", scene.folder, "--ply-ascii"});
  EXPECT_EQ(2, noPly.exitCode);
  EXPECT_EQ(0u, noPly.err.find("stereoprobe-disparity: --ply-ascii needs --ply\n")) << noPly.err;
}

}  // namespace
}  // namespace stereoprobe
