// stereoprobe-rectify: the scene folder it writes holds the rectify layer's result run in this
// process, opens in stereoprobe-disparity with rows that agree, and its refusals write nothing.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/pair_view.h"
#include "io/calibration.h"
#include "io/frame_decoder.h"
#include "rectify/colour_frame.h"
#include "rectify/rectify.h"
#include "rectify/stereo_calibration.h"
#include "tests/support/rig_calibration.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr double kTurn = 1.5;  // degrees the right camera is turned about its optical axis

ProcessResult runTool(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_RECTIFY_EXE, arguments);
}

ProcessResult runDisparityTool(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The number after "name": in a one-line JSON object; NaN when it is missing.
double jsonNumber(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key);
  if (at == std::string::npos) ADD_FAILURE() << name << " missing from " << json;
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size(), nullptr);
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A frame as the tool loads it: through the pair, at its own size.
rectify::ColourFrame loaded(const std::string& path) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  EXPECT_TRUE(io::loadFrameFile(path, *pair, Side::Left).accepted()) << path;
  return rectify::colourFrameOf(engine::sampleViewOf(*pair, Side::Left));
}

// The generator's scene with the right camera turned (and, for two photos, moved up): a pair
// whose rows are off, as PNG files.
struct TurnedScene {
  TempDir dir;
  std::string left;
  std::string right;
  explicit TurnedScene(int32_t verticalShift) {
    samples::writeSceneFolder(dir.path("turned"), {.width = kWidth, .height = kHeight, .seed = 5, .maxDisparity = 40,
                                                   .verticalShift = verticalShift, .rightTurn = kTurn});
    left = dir.path("turned/im0.png");
    right = dir.path("turned/im1.png");
  }
};

// An OpenCV stereo calibration of the generator's rig (the right camera turned by kTurn), for
// frames of width x height.
std::string rigCalibration(int32_t width, int32_t height) {
  return testing::rigCalibrationYaml(kWidth, kHeight, kTurn, width, height);
}

TEST(RectifyTool, TwoPhotosBecomeASceneFolderWithRowsThatAgree) {
  const TurnedScene scene(4);
  const std::string out = scene.dir.path("rectified");

  const ProcessResult result = runTool({scene.left, scene.right, "--out", out, "--json"});
  const ProcessResult before = runDisparityTool({scene.left, scene.right, "--check-rectification", "--max-disparity", "63", "--json"});
  const ProcessResult after = runDisparityTool({"--scene", out, "--check-rectification", "--json"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ((std::vector<std::string>{"calib.txt", "im0.png", "im1.png"}), filesIn(out));
  // The folder holds what the library makes of the same frames, loaded the same way.
  const rectify::Outcome expected = rectify::rectifyUncalibrated(loaded(scene.left), loaded(scene.right), nullptr);
  ASSERT_TRUE(std::holds_alternative<rectify::Rectified>(expected));
  const rectify::Rectified& r = std::get<rectify::Rectified>(expected);
  EXPECT_EQ(r.left, loaded(out + "/im0.png"));
  EXPECT_EQ(r.right, loaded(out + "/im1.png"));
  const io::CalibrationLoad calibration = io::loadCalibrationFile(out + "/calib.txt");
  ASSERT_TRUE(calibration.loaded()) << calibration.reason;
  EXPECT_FALSE(calibration.calibration->camera.has_value());
  EXPECT_EQ(kWidth, calibration.calibration->width);
  EXPECT_EQ(r.calibration.ndisp, calibration.calibration->ndisp);
  EXPECT_EQ(r.calibration.dyavg, calibration.calibration->dyavg);
  EXPECT_EQ(r.calibration.dymax, calibration.calibration->dymax);
  EXPECT_EQ(0u, result.out.find("{\"way\": \"uncalibrated\", "));
  EXPECT_EQ(double(*r.calibration.ndisp), jsonNumber(result.out, "ndisp"));
  EXPECT_EQ(r.report.dyMedian, jsonNumber(result.out, "dy_median"));
  EXPECT_EQ(r.report.disparityMax, jsonNumber(result.out, "disparity_max"));
  EXPECT_EQ(double(r.report.inliers), jsonNumber(result.out, "inliers"));
  ASSERT_EQ(0, before.exitCode) << before.err;
  EXPECT_NE(0, jsonNumber(before.out, "dy_median"));
  ASSERT_EQ(0, after.exitCode) << after.err;
  EXPECT_EQ(0, jsonNumber(after.out, "dy_median"));
  EXPECT_EQ(*r.calibration.ndisp - 1, jsonNumber(after.out, "max_disparity"));
}

// A rig's frames with OpenCV's calibration of it: the folder's calib.txt has the camera, so the
// disparity tool goes on to depth.
TEST(RectifyTool, ARigsFramesWithItsCalibrationBecomeASceneWithDepth) {
  const TurnedScene scene(0);
  const std::string calibration = scene.dir.write("stereo.yml", bytesOf(rigCalibration(kWidth, kHeight)));
  const std::string out = scene.dir.path("rectified");

  const ProcessResult result = runTool({scene.left, scene.right, "--out", out, "--calib", calibration, "--alpha", "0.5"});
  const ProcessResult after = runDisparityTool(
      {"--scene", out, "--check-rectification", "--json", "--depth-out", scene.dir.path("z.pfm")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.err.find("rectified with the calibration")) << result.err;
  EXPECT_NE(std::string::npos, result.err.find("wrote " + out + ": im0.png, im1.png, calib.txt\n")) << result.err;
  const io::CalibrationLoad written = io::loadCalibrationFile(out + "/calib.txt");
  ASSERT_TRUE(written.loaded()) << written.reason;
  ASSERT_TRUE(written.calibration->camera.has_value());
  EXPECT_NEAR(100, written.calibration->camera->baseline, 1e-12);
  EXPECT_EQ(0, written.calibration->camera->doffs);
  const rectify::StereoCalibrationLoad stereo = rectify::loadStereoCalibrationFile(calibration);
  ASSERT_TRUE(stereo.loaded()) << stereo.reason;
  const rectify::Outcome expected =
      rectify::rectifyCalibrated(loaded(scene.left), loaded(scene.right), *stereo.calibration, 0.5, nullptr);
  ASSERT_TRUE(std::holds_alternative<rectify::Rectified>(expected));
  const rectify::Rectified& r = std::get<rectify::Rectified>(expected);
  EXPECT_EQ(r.left, loaded(out + "/im0.png"));
  EXPECT_EQ(r.calibration.camera->focal, written.calibration->camera->focal);
  // A turn about the optical axis leaves the median row where it was: the slant shows in the
  // spread, which the calibration's own turn takes away (the wrong way round it would double).
  EXPECT_LT(r.report.dy90, 0.5);
  ASSERT_EQ(0, after.exitCode) << after.err;
  EXPECT_EQ(0, jsonNumber(after.out, "dy_median"));
  EXPECT_TRUE(std::filesystem::exists(scene.dir.path("z.pfm")));
}

TEST(RectifyTool, RefusalsExitWithTheirStatusAndWriteNothing) {
  const TurnedScene scene(4);
  TempDir dir;
  samples::writeSceneFolder(dir.path("small"), {.width = 200, .height = kHeight, .seed = 5});
  const std::string small = dir.path("small/im1.png");
  const std::string plain = dir.write("plain.bmp", samples::encodeBmp(samples::Image(kWidth, kHeight, {128, 128, 128})));
  const std::string otherSize = dir.write("other.yml", bytesOf(rigCalibration(640, 480)));
  const std::string broken = dir.write("broken.yml", bytesOf("%YAML:1.0\n---\nD1: [ 0, 0, 0, 0 ]\n"));
  const std::string out = dir.path("out");
  const std::string& l = scene.left;
  const std::string& r = scene.right;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string firstLine;  // of stderr, after "stereoprobe-rectify: "
  } const kCases[] = {
      {{l, r}, 2, "--out DIR is needed: the scene folder to write"},
      {{l, "--out", out}, 2, "expected two frames, LEFT and RIGHT"},
      {{l, r, "--out", out, "--alpha", "0.5"}, 2, "--alpha needs --calib"},
      {{l, r, "--out", out, "--calib", broken, "--alpha", "2"}, 2, "--alpha needs a number in 0..1, not \"2\""},
      {{l, r, "--out", out, "--out", out}, 2, "--out is given twice"},
      {{l, r, "--out", out, "--depth"}, 2, "unknown option --depth"},
      {{l, r, "--out"}, 2, "--out needs a value"},
      {{l, dir.path("none.png"), "--out", out}, 1, "cannot open " + dir.path("none.png") + ": No such file or directory"},
      {{l, small, "--out", out}, 1, "the left frame is 400 x 300 but the right one 200 x 300: the frames must be of one size"},
      {{l, plain, "--out", out}, 1, "too few matches (0): do the frames overlap?"},
      {{l, r, "--out", out, "--calib", broken}, 1, "cannot read " + broken + ": M1 is missing"},
      {{l, r, "--out", out, "--calib", otherSize}, 1, "the calibration is for frames of 640 x 480, the frames are 400 x 300"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstLine);

    const ProcessResult result = runTool(c.arguments);

    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("stereoprobe-rectify: " + c.firstLine, result.err.substr(0, result.err.find('\n')));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(RectifyTool, AnswersHelpAndVersion) {
  const ProcessResult help = runTool({"--help"});
  const ProcessResult version = runTool({"--version"});

  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.out.find("usage: stereoprobe-rectify LEFT RIGHT --out DIR"));
  EXPECT_NE(std::string::npos, help.out.find("--calib STEREO.yml"));
  EXPECT_NE(std::string::npos, help.out.find("Exit status: 0 done"));
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ("stereoprobe-rectify " STEREOPROBE_VERSION "\n", version.out);
}

}  // namespace
}  // namespace stereoprobe
