/*
 * Checks how a stereo scene is opened from a folder, how scenes are found below a list of roots,
 * and how an occlusion mask is decoded from PNG bytes. sceneFolder() builds each case in a
 * temporary folder, with a real calibration but placeholder frames, since opening a scene does not
 * decode them. The expected reasons are compared word for word, so rewording a message means
 * changing it here too. The mask test needs no folder: it encodes small images in memory and
 * decodes them again.
 */
#include "io/scene_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "io/map_files.h"
#include "tests/support/temp_dir.h"

namespace stereoprobe::io {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The values agree with each other: the cameras' principal points differ by 24.5 - 20.5 = 4, which
// is doffs.
const std::string kCalib =
    "cam0=[500 0 20.5; 0 500 15.5; 0 0 1]\ncam1=[500 0 24.5; 0 500 15.5; 0 0 1]\ndoffs=4\n"
    "baseline=100\nwidth=40\nheight=30\nndisp=33\n";

// A folder with the named files; the frames' bytes do not matter to the folder reader.
std::string sceneFolder(const testing::TempDir& dir, const std::string& folder,
                        const std::vector<std::string>& files, const std::string& calib = kCalib) {
  // Creates the levels in between and accepts a folder that exists already, so a scene can be put
  // inside another one.
  std::filesystem::create_directories(dir.path(folder));
  for (const std::string& name : files) {
    dir.write(folder + "/" + name, name == "calib.txt" ? bytesOf(calib) : bytesOf("x"));
  }
  return dir.path(folder);
}

TEST(SceneFolder, OpensTheFilesTheCalibrationAndTheRangeFromNdisp) {
  testing::TempDir dir;
  const std::string folder = sceneFolder(
      dir, "sets/Pipes", {"im0.png", "im1.png", "calib.txt", "disp0GT.pfm", "disp0.pfm", "mask0nocc.png"});

  // The slash at the end must neither empty the scene's name nor double the slash in the paths
  // below.
  const SceneOpen open = openSceneFolder(folder + "/");

  ASSERT_TRUE(open.opened()) << open.reason;
  const SceneFolder& scene = *open.scene;
  EXPECT_EQ("Pipes", scene.name);
  EXPECT_EQ(folder + "/im0.png", scene.left);
  EXPECT_EQ(folder + "/im1.png", scene.right);
  EXPECT_EQ(folder + "/calib.txt", scene.calibrationPath);
  EXPECT_EQ(folder + "/disp0GT.pfm", scene.truth);  // preferred to disp0.pfm
  EXPECT_EQ(folder + "/mask0nocc.png", scene.mask);
  // ndisp counts the disparities from 0, so 33 of them end at 32.
  EXPECT_EQ(32, scene.maxDisparity);
  ASSERT_TRUE(scene.calibration.camera.has_value());
  EXPECT_EQ(500, scene.calibration.camera->focal);
  EXPECT_EQ(4, scene.calibration.camera->doffs);
}

TEST(SceneFolder, TakesTheOlderTruthNameAndDoesWithoutTruthMaskOrNdisp) {
  testing::TempDir dir;
  const std::string older = sceneFolder(dir, "older", {"im0.png", "im1.png", "calib.txt", "disp0.pfm"});
  // This calibration also lacks cam1, width and height, so opening the folder shows that these are
  // not required either.
  const std::string bare = sceneFolder(dir, "bare", {"im0.png", "im1.png", "calib.txt"},
                                       "cam0=[500 0 20.5; 0 500 15.5; 0 0 1]\ndoffs=4\nbaseline=100\n");

  const SceneOpen withOlder = openSceneFolder(older);
  const SceneOpen withNothing = openSceneFolder(bare);

  ASSERT_TRUE(withOlder.opened()) << withOlder.reason;
  EXPECT_EQ(older + "/disp0.pfm", withOlder.scene->truth);
  EXPECT_EQ("", withOlder.scene->mask);
  ASSERT_TRUE(withNothing.opened()) << withNothing.reason;
  EXPECT_EQ("", withNothing.scene->truth);
  // Without ndisp the range stays unset, which is not the same as a range of 0.
  EXPECT_FALSE(withNothing.scene->maxDisparity.has_value());
}

TEST(SceneFolder, RefusesAFolderWithoutItsFramesOrCalibrationNamingWhatIsMissing) {
  testing::TempDir dir;
  // Building the table also creates the folders, all but "none". Cases a to c each lack one
  // required file; d has all of them, so its reason comes from reading the calibration, where
  // baseline is absent.
  struct Case {
    std::string folder;
    std::string reason;
  } const kCases[] = {
      {dir.path("none"), dir.path("none") + " is not a folder"},
      {sceneFolder(dir, "a", {"im1.png", "calib.txt"}), dir.path("a") + " is not a scene folder: im0.png is missing"},
      {sceneFolder(dir, "b", {"im0.png", "calib.txt"}), dir.path("b") + " is not a scene folder: im1.png is missing"},
      {sceneFolder(dir, "c", {"im0.png", "im1.png"}), dir.path("c") + " is not a scene folder: calib.txt is missing"},
      {sceneFolder(dir, "d", {"im0.png", "im1.png", "calib.txt"}, "cam0=[1 0 0; 0 1 0; 0 0 1]\ndoffs=0\n"),
       "cannot read " + dir.path("d") + "/calib.txt: baseline is missing"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);

    const SceneOpen open = openSceneFolder(c.folder);

    EXPECT_FALSE(open.opened());
    EXPECT_EQ(c.reason, open.reason);
  }
}

TEST(SceneFolder, FindsEverySceneBelowTheRootsSortedWithoutSearchingInsideAScene) {
  testing::TempDir dir;
  const std::vector<std::string> scene = {"im0.png", "im1.png", "calib.txt"};
  // b is created before a, so the order expected below does not simply follow the order of
  // creation.
  sceneFolder(dir, "data/b", scene);
  sceneFolder(dir, "data/a", scene);
  sceneFolder(dir, "data/a/inner", scene);  // inside a scene: not one of the dataset's
  sceneFolder(dir, "data/c/d", scene);
  // Without im1.png this is no scene, and the search passes over it without an error.
  sceneFolder(dir, "data/e", {"im0.png", "calib.txt"});
  sceneFolder(dir, "other", scene);

  // A root that does not exist adds nothing and does not stop the others from being searched.
  const std::vector<FoundScene> found =
      findSceneFolders({dir.path("data"), dir.path("other"), dir.path("missing")});

  std::vector<std::string> paths;
  std::vector<std::string> relatives;
  for (const FoundScene& f : found) {
    paths.push_back(f.path);
    relatives.push_back(f.relative);
    // Compared with the canonical path because the temporary folder may itself be reached through
    // a link.
    EXPECT_EQ(std::filesystem::canonical(f.path).string(), f.resolved);
  }
  EXPECT_EQ((std::vector<std::string>{dir.path("data/a"), dir.path("data/b"), dir.path("data/c/d"),
                                      dir.path("other")}),
            paths);
  // Each path is relative to the root it was found under, so a root that is itself a scene, as
  // "other" is, gets an empty one.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c/d", ""}), relatives);
}

// However often a folder is reached, by roots or by links, it is searched and found once, the
// first way it was reached; a link back to a folder above ends there.
TEST(SceneFolder, FindsEachSceneOnceFollowingLinksButNoLoop) {
  testing::TempDir dir;
  const std::vector<std::string> scene = {"im0.png", "im1.png", "calib.txt"};
  sceneFolder(dir, "data/set/a", scene);
  sceneFolder(dir, "elsewhere/b", scene);
  // Leads back to data, which contains set again: a search that followed links without remembering
  // where it had been would not end.
  std::filesystem::create_directory_symlink(dir.path("data"), dir.path("data/set/loop"));
  std::filesystem::create_directory_symlink(dir.path("elsewhere/b"), dir.path("data/set/linked"));
  // Sorts after "a", so the real folder is reached first and the alias is the one dropped.
  std::filesystem::create_directory_symlink(dir.path("data/set/a"), dir.path("data/set/z-alias"));

  // The first root already reaches both scenes, b through its link. The other three roots lead to
  // the same two folders again and must add nothing.
  const std::vector<FoundScene> found =
      findSceneFolders({dir.path("data/set"), dir.path("data"), dir.path("data/set/a"), dir.path("elsewhere")});

  ASSERT_EQ(2u, found.size());
  EXPECT_EQ(dir.path("data/set/a"), found[0].path);
  EXPECT_EQ("a", found[0].relative);
  // path keeps the link by which the scene was reached, while resolved names the folder behind it.
  EXPECT_EQ(dir.path("data/set/linked"), found[1].path);
  EXPECT_EQ("linked", found[1].relative);
  EXPECT_EQ(std::filesystem::canonical(dir.path("elsewhere/b")).string(), found[1].resolved);
}

TEST(OcclusionMask, ReadsTheFirstChannelBottomRowFirstAndRefusesAnotherSize) {
  QImage grey(3, 2, QImage::Format_Grayscale8);
  const uint8_t top[] = {255, 128, 0};
  const uint8_t bottom[] = {0, 255, 7};
  for (int32_t x = 0; x < 3; ++x) {
    // Rows are written through scanLine because QImage pads each one to a multiple of 4 bytes:
    // these 3 pixels take 4, so one run over all 6 values would misplace the second row.
    grey.scanLine(0)[x] = top[x];
    grey.scanLine(1)[x] = bottom[x];
  }
  // The conversion gives each pixel three equal channels, which alone would not show which one is
  // read. The pixel set next has 128 in red only, so taking green, blue or a mean would change the
  // result.
  QImage colour = grey.convertToFormat(QImage::Format_RGB32);
  colour.setPixel(1, 0, qRgb(128, 3, 4));  // red is the channel read

  const MaskLoad fromGrey = decodeOcclusionMask(encodePng(grey), "mask.png", {3, 2});
  const MaskLoad fromColour = decodeOcclusionMask(encodePng(colour), "mask.png", {3, 2});
  // 2 x 3 has as many pixels as 3 x 2, so this is refused only if the sides are compared and not
  // just the count.
  const MaskLoad wrongSize = decodeOcclusionMask(encodePng(grey), "mask.png", {2, 3});
  // The text states the right size, so the refusal rests on the format alone.
  const MaskLoad notPng = decodeOcclusionMask(bytesOf("P5 3 2 255 ......"), "mask.png", {3, 2});

  // The bottom row comes first and the rows follow each other without padding. Values between 0
  // and 255, such as 7 and 128, come through unchanged.
  const std::vector<uint8_t> expected = {0, 255, 7, 255, 128, 0};
  ASSERT_TRUE(fromGrey.loaded()) << fromGrey.reason;
  EXPECT_EQ(expected, fromGrey.mask->value);
  ASSERT_TRUE(fromColour.loaded()) << fromColour.reason;
  EXPECT_EQ(expected, fromColour.mask->value);
  EXPECT_EQ("cannot read mask.png: 2 x 3 expected, 3 x 2 found", wrongSize.reason);
  EXPECT_EQ("cannot read mask.png: not a PNG file", notPng.reason);
}

}  // namespace
}  // namespace stereoprobe::io
