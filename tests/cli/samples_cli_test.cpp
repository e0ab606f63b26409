/*
 * Runs the sample generator as a separate process and compares what it writes with what the
 * samples library produces here from the same settings. Images and whole folders are compared byte
 * by byte, and the ground truth value by value after loading. Generation must therefore depend on
 * the settings alone. The refusal test checks the exit status and that the temporary folder is
 * still empty.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "io/ground_truth.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"
#include "tools/samples/scene.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

ProcessResult runSamples(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_SAMPLES_EXE, arguments);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector,
// which then differs from the expected content.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// NaN never equals itself, so floats are compared as bits. All NaNs are first turned into one
// pattern, as their payloads may differ; other values must match exactly, and even 0 and -0
// differ.
std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float v : values) {
    bits.push_back(std::bit_cast<uint32_t>(std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : v));
  }
  return bits;
}

TEST(SamplesTool, SceneAndItsGroundTruthAreTheGeneratorsOwn) {
  TempDir dir;
  // These settings must stay the same as the arguments passed below.
  const samples::StereoScene scene = samples::stereoScene(
      {.width = 80, .height = 60, .seed = 2, .maxDisparity = 10, .noise = 1});

  const ProcessResult result = runSamples(
      {dir.path("l.bmp"), dir.path("r.bmp"), "--scene", "--width", "80", "--height", "60", "--seed",
       "2", "--max-disparity", "10", "--noise", "1", "--ground-truth", dir.path("gt.pfm")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ(samples::encodeBmp(scene.left), readAll(dir.path("l.bmp")));
  EXPECT_EQ(samples::encodeBmp(scene.right), readAll(dir.path("r.bmp")));
  const io::TruthLoad truth = io::loadGroundTruthFile(dir.path("gt.pfm"));
  ASSERT_TRUE(truth.loaded()) << truth.reason;
  EXPECT_EQ(80, truth.truth->width);
  EXPECT_EQ(60, truth.truth->height);
  EXPECT_EQ(bitsOf(scene.groundTruth), bitsOf(truth.truth->disparity));
}

// With no options the tool must match randomDotPair with its default settings.
TEST(SamplesTool, DefaultIsStillTheRandomDotPair) {
  TempDir dir;

  const ProcessResult result = runSamples({dir.path("l.bmp"), dir.path("r.bmp")});

  ASSERT_EQ(0, result.exitCode) << result.err;
  const samples::StereoImages pair = samples::randomDotPair({});
  EXPECT_EQ(samples::encodeBmp(pair.left), readAll(dir.path("l.bmp")));
  EXPECT_EQ(samples::encodeBmp(pair.right), readAll(dir.path("r.bmp")));
}

TEST(SamplesTool, SceneFolderHoldsTheFilesTheGeneratorWrites) {
  TempDir dir;
  const std::vector<std::string> names = {"calib.txt", "disp0GT.pfm", "im0.png", "im1.png", "mask0nocc.png"};
  samples::writeSceneFolder(dir.path("expected"),
                            {.width = 48, .height = 32, .seed = 5, .maxDisparity = 9, .verticalShift = 2});

  // The parent "made" does not exist yet, so the tool has to create both levels.
  const ProcessResult result = runSamples({"--scene-folder", dir.path("made/scene"), "--width", "48",
                                           "--height", "32", "--seed", "5", "--max-disparity", "9",
                                           "--vertical-shift", "2"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readAll(dir.path("expected/" + name)), readAll(dir.path("made/scene/" + name)));
  }
  // The loop above proves the five names are there; the equal count proves there is nothing else.
  EXPECT_EQ(names.size(), size_t(std::distance(std::filesystem::directory_iterator(dir.path("made/scene")),
                                               std::filesystem::directory_iterator())));
}

// The cases share one temporary folder, so a file left by an earlier case would make the later
// checks fail too. Some pair values that clash: a shift of -32 moves a 32-row image by its whole
// height.
TEST(SamplesTool, RefusesSceneOptionsOutsideTheirLimitsAndWritesNothing) {
  TempDir dir;
  const std::vector<std::string> kRefused[] = {
      {"--ground-truth", dir.path("gt.pfm")},  // random dots have no ground truth file
      {"--scene", "--width", "80", "--max-disparity", "41"},
      {"--scene", "--width", "7"},
      {"--scene", "--noise", "65"},
      {"--scene", "--ground-truth"},
      {"--scene", "--height", "32", "--vertical-shift", "-32"},
      {"--scene-folder", dir.path("folder")},  // a folder, not LEFT and RIGHT
  };
  for (const std::vector<std::string>& options : kRefused) {
    SCOPED_TRACE(options.back());
    std::vector<std::string> arguments = {dir.path("l.bmp"), dir.path("r.bmp")};
    arguments.insert(arguments.end(), options.begin(), options.end());

    const ProcessResult result = runSamples(arguments);

    EXPECT_EQ(2, result.exitCode);
    EXPECT_NE(std::string::npos, result.err.find("--scene"));  // the usage names the scene
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
  }
  // Tried without LEFT and RIGHT, so that the refusal is due to --ground-truth and not to the two
  // file names.
  const ProcessResult withGroundTruth =
      runSamples({"--scene-folder", dir.path("folder"), "--ground-truth", dir.path("gt.pfm")});
  EXPECT_EQ(2, withGroundTruth.exitCode);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

}  // namespace
}  // namespace stereoprobe
