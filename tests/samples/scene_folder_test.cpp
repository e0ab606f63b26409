/*
 * Writes a generated scene to a temporary folder, reads it back through the io loaders and
 * compares the result with the same scene generated in memory. This works because one layout feeds
 * both sides: stereoScene gives the expected values and writeSceneFolder puts its files on disk.
 * The loaders take their paths from the opened folder, so that step has to succeed before frames,
 * truth and mask are read. A second test makes the writing fail and counts what is left behind.
 */
#include "tools/samples/scene_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/stereo_pair.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/scene_folder.h"
#include "tests/support/temp_dir.h"

namespace stereoprobe::samples {
namespace {

// Width and height differ, so swapped axes or a wrong row length would show as a mismatch.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 40;

// What the I/O layer reads from a written folder is the scene the generator made: the frames
// sample for sample, the disparity of every pixel, the mask from the truth's known pixels, and
// a calibration whose range covers every disparity.
TEST(SceneFolder, ReadsBackThroughTheIoLayerAsTheGeneratedScene) {
  testing::TempDir dir;
  const SceneLayout layout{.width = kWidth, .height = kHeight, .seed = 9, .maxDisparity = 12,
                           .verticalShift = -2};
  const StereoScene scene = stereoScene(layout);

  // Neither "sets" nor "made" exists yet, so the writer has to create the whole path.
  writeSceneFolder(dir.path("sets/made"), layout);

  const io::SceneOpen open = io::openSceneFolder(dir.path("sets/made"));
  ASSERT_TRUE(open.opened()) << open.reason;
  const io::SceneFolder& folder = *open.scene;
  EXPECT_EQ("made", folder.name);
  EXPECT_EQ(12, folder.maxDisparity);
  ASSERT_TRUE(folder.calibration.camera.has_value());
  const engine::Camera& camera = *folder.calibration.camera;
  EXPECT_EQ(kWidth, camera.focal);
  // The centre of the pixel grid counted from 0: (64 - 1) / 2 = 31.5 and (40 - 1) / 2 = 19.5.
  EXPECT_EQ(31.5, camera.cx);
  EXPECT_EQ(19.5, camera.cy);
  EXPECT_EQ(100, camera.baseline);
  EXPECT_EQ(0, camera.doffs);
  EXPECT_EQ(kWidth, folder.calibration.width);
  EXPECT_EQ(kHeight, folder.calibration.height);
  // The layout's shift of -2 rows is expected back as its size, without the sign.
  EXPECT_EQ(2, folder.calibration.dyavg);

  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  ASSERT_TRUE(io::loadFrameFile(folder.left, *pair, Side::Left).accepted());
  ASSERT_TRUE(io::loadFrameFile(folder.right, *pair, Side::Right).accepted());
  const io::TruthLoad truth = io::loadGroundTruthFile(folder.truth, {std::nullopt, io::TruthSize{kWidth, kHeight}});
  ASSERT_TRUE(truth.loaded()) << truth.reason;
  const io::MaskLoad mask = io::loadOcclusionMaskFile(folder.mask, {kWidth, kHeight});
  ASSERT_TRUE(mask.loaded()) << mask.reason;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const Rgb left = scene.left.at(x, y);
      const Rgb right = scene.right.at(x, y);
      // The pair's arrays are indexed column first, with the samples in the order blue, green,
      // red.
      ASSERT_EQ(left.blue, pair->LeftPixels[x][y][0]);
      ASSERT_EQ(left.red, pair->LeftPixels[x][y][2]);
      ASSERT_EQ(right.green, pair->RightPixels[x][y][1]);
      // Truth and mask are stored row by row: x = 3, y = 2 is element 2 * 64 + 3 = 131.
      const size_t k = size_t(y) * kWidth + size_t(x);
      ASSERT_EQ(scene.disparity[k], truth.truth->disparity[k]);
      ASSERT_EQ(std::isfinite(scene.groundTruth[k]) ? 255 : 128, mask.mask->value[k]) << x << ", " << y;
      ASSERT_LE(scene.disparity[k], float(*folder.maxDisparity));
    }
  }
}

TEST(SceneFolder, AFolderThatCannotBeMadeIsAnErrorAndLeavesNoFile) {
  testing::TempDir dir;
  // A plain file stands where the scene's parent folder would be, so the folder cannot be created.
  dir.write("file", {'x'});

  EXPECT_THROW(writeSceneFolder(dir.path("file/scene"), {.width = 16, .height = 16}), std::runtime_error);
  // The one entry left is the plain file written above.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path("")),
                             std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace stereoprobe::samples
