// Scenes on the page "Диспаратность": a Middlebury scene folder opened by its button or by a
// drop loads both frames, the range from ndisp, the truth and the calibration; the map then
// reads depths, saves its point cloud, and the pair is checked for rectification.

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <variant>

#include "engine/depth.h"
#include "engine/frame_colours.h"
#include "engine/pair_view.h"
#include "io/file_bytes.h"
#include "io/ply_file.h"
#include "rectify/colour_frame.h"
#include "rectify/rectify.h"
#include "rectify/scene_writer.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr int32_t kMaxDisparity = 12;
constexpr int kCheckMilliseconds = 60000;

// The generated scene written as a dataset lays it out; its cameras are 100 mm apart with a
// focal length of the width: d pixels lie at 100 x 96 / d mm.
std::string writeScene(const testing::TempDir& dir, int32_t verticalShift = 0, int32_t scale = 1) {
  const std::string folder = dir.path("scene");
  samples::writeSceneFolder(folder, {.width = kWidth * scale, .height = kHeight * scale,
                                     .maxDisparity = kMaxDisparity * scale, .verticalShift = verticalShift});
  return folder;
}

void openScene(TDisparityPage& page, const std::string& folder) {
  FileChoice choice(QString::fromStdString(folder));
  clickCentre(page.Scene->OpenSceneButton);
}

TEST(Scenes, AFolderOpensBothFramesTheRangeTheTruthAndTheCalibration) {
  const testing::TempDir dir;
  const std::string folder = writeScene(dir);
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);

  openScene(page, folder);

  EXPECT_EQ(QString("96 >< 64"), form->Label17->Caption());
  EXPECT_EQ(QString("96 >< 64"), form->Label18->Caption());
  EXPECT_EQ(0, page.Options->MinDisparityBox->Value());
  EXPECT_EQ(kMaxDisparity, page.Options->MaxDisparityBox->Value());
  ASSERT_TRUE(form->Study.truth().has_value());
  EXPECT_EQ(kWidth, form->Study.truth()->width);
  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_EQ(100.0, form->Study.calibration()->camera.value().baseline);
}

// Frames loaded one by one take a calibration through "Калибровка…"; one made for frames of
// another size is refused and changes nothing.
TEST(Scenes, ACalibrationForFramesLoadedOneByOne) {
  const testing::TempDir dir;
  const std::string folder = writeScene(dir);
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, QString::fromStdString(folder + "/im0.png"));
  loadThroughDialog(*form, Side::Right, QString::fromStdString(folder + "/im1.png"));
  form->Study.setCalibration(std::nullopt);
  TDisparityPage& page = showDisparityPage(*form);
  const std::string other = dir.write("other.txt", std::vector<uint8_t>{});
  {
    std::string text = "cam0=[96 0 48; 0 96 32; 0 0 1]\ndoffs=0\nbaseline=100\nwidth=640\nheight=480\n";
    dir.write("other.txt", std::vector<uint8_t>(text.begin(), text.end()));
  }
  {
    ErrorBox box;
    FileChoice choice(QString::fromStdString(other));
    clickCentre(page.Scene->CalibrationButton);
    ASSERT_TRUE(box.answered());
    EXPECT_TRUE(box.text().contains("640 x 480")) << box.text().toStdString();
  }
  EXPECT_FALSE(form->Study.calibration().has_value());

  FileChoice choice(QString::fromStdString(folder + "/calib.txt"));
  clickCentre(page.Scene->CalibrationButton);

  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_EQ(100.0, form->Study.calibration()->camera.value().baseline);
}

TEST(Scenes, AFolderDroppedOnAViewOpensTheScene) {
  const testing::TempDir dir;
  const std::string folder = writeScene(dir);
  const auto form = showWindow();

  ASSERT_TRUE(dropOn(form->Image1, {QString::fromStdString(folder)}));

  EXPECT_EQ(QString("96 >< 64"), form->Label17->Caption());
  EXPECT_EQ(kMaxDisparity, DisparityPageOf(*form).Options->MaxDisparityBox->Value());
  EXPECT_TRUE(form->Study.calibration().has_value());
}

TEST(Scenes, TheMapReadsDepthsAndSavesTheEnginesPointCloud) {
  const testing::TempDir dir;
  const std::string folder = writeScene(dir);
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);
  openScene(page, folder);
  ASSERT_TRUE(buildMap(page));
  const io::Calibration calibration = *form->Study.calibration();
  ASSERT_TRUE(calibration.camera.has_value());

  const std::string ply = dir.path("cloud.ply");
  {
    FileChoice choice(QString::fromStdString(ply));
    clickCentre(page.Map->SaveCloudButton);
  }

  // The map the page shows is the engine's over the same frames.
  StudyPair frames;
  frames.load(folder + "/im0.png", Side::Left);
  frames.load(folder + "/im1.png", Side::Right);
  engine::MatchParams params{.radius = 0, .maxDisparity = kMaxDisparity};
  const engine::DisparityResult map = engineMap(frames, params);
  // The first pixel of the middle row with a depth.
  FramePoint pixel{0, kHeight / 2};
  std::optional<double> z;
  for (int32_t x = 1; x <= kWidth && !z; ++x) {
    pixel.x = x;
    z = engine::depthOf(map.disparity[static_cast<size_t>(pixel.y - 1) * kWidth + x - 1], *calibration.camera);
  }
  ASSERT_TRUE(z.has_value());
  moveOver(page.Map->MapImage, mapPointOf(*form, pixel));
  EXPECT_TRUE(page.Map->MapReadout->Caption().endsWith(QString::asprintf("  Z %.1f mm", *z)))
      << page.Map->MapReadout->Caption().toStdString();
  const std::vector<engine::CloudPoint> points = engine::pointCloud(
      map.disparity, kWidth, kHeight, *calibration.camera, engine::rgbOf(engine::sampleViewOf(frames.pair(), Side::Left)));
  EXPECT_EQ(io::encodePly(points, io::PlyForm::BinaryLittleEndian), io::readFileBytes(ply).bytes);
}

// A calib.txt without cam0, doffs and baseline (as a pair rectified from two photos has) sets the
// range; the depth readout and the point cloud then say that it has no geometry.
TEST(Scenes, ACalibrationThatGivesARangeAloneSaysItHasNoGeometry) {
  const testing::TempDir dir;
  const std::string folder = writeScene(dir);
  const std::string rangeAlone = "width=96\nheight=64\nndisp=11\n";
  dir.write("scene/calib.txt", std::vector<uint8_t>(rangeAlone.begin(), rangeAlone.end()));
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);

  openScene(page, folder);
  ASSERT_TRUE(buildMap(page));
  moveOver(page.Map->MapImage, mapPointOf(*form, {kWidth / 2, kHeight / 2}));
  ErrorBox box;
  FileChoice choice(QString::fromStdString(dir.path("cloud.ply")));
  clickCentre(page.Map->SaveCloudButton);

  EXPECT_EQ(10, page.Options->MaxDisparityBox->Value());
  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_FALSE(form->Study.calibration()->camera.has_value());
  EXPECT_TRUE(page.Map->MapReadout->Caption().endsWith("  Z: в калибровке нет геометрии"))
      << page.Map->MapReadout->Caption().toStdString();
  ASSERT_TRUE(box.answered());
  EXPECT_TRUE(box.text().contains("нет геометрии")) << box.text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path("cloud.ply"))));
}

// The folder the rectification writes for two photos opens as any scene: both frames, the range
// from its ndisp, a calibration with a range and no camera; and the window's own check reads its
// rows as agreeing.
TEST(Scenes, AFolderTheRectificationWroteOpensWithItsRangeAndRowsThatAgree) {
  const testing::TempDir dir;
  samples::writeSceneFolder(dir.path("photos"), {.width = 400, .height = 300, .seed = 5, .maxDisparity = 40,
                                                 .verticalShift = 4, .rightTurn = 1.5});
  StudyPair photos;
  photos.load(dir.path("photos/im0.png"), Side::Left);
  photos.load(dir.path("photos/im1.png"), Side::Right);
  const rectify::Outcome outcome =
      rectify::rectifyUncalibrated(rectify::colourFrameOf(engine::sampleViewOf(photos.pair(), Side::Left)),
                                   rectify::colourFrameOf(engine::sampleViewOf(photos.pair(), Side::Right)), nullptr);
  ASSERT_TRUE(std::holds_alternative<rectify::Rectified>(outcome));
  const rectify::Rectified& rectified = std::get<rectify::Rectified>(outcome);
  ASSERT_TRUE(rectify::writeRectifiedScene(dir.path("rectified"), rectified).written());
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);

  openScene(page, dir.path("rectified"));
  clickCentre(page.Scene->RectificationButton);

  EXPECT_EQ(QString("400 >< 300"), form->Label17->Caption());
  EXPECT_EQ(*rectified.calibration.ndisp - 1, page.Options->MaxDisparityBox->Value());
  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_FALSE(form->Study.calibration()->camera.has_value());
  EXPECT_EQ(rectified.calibration.dyavg, form->Study.calibration()->dyavg);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Scene->RectificationButton->isEnabled(); }, kCheckMilliseconds));
  const QString text = page.Scene->RectificationText->Caption();
  EXPECT_TRUE(text.contains("пара ректифицирована")) << text.toStdString();
}

TEST(Scenes, TheRectificationCheckSaysWhetherTheRowsAgree) {
  struct Case {
    int32_t shift;
    QString verdict;
  } const kCases[] = {{0, "пара ректифицирована"}, {2, "строки смещены примерно на 2"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shift);
    const testing::TempDir dir;
    const std::string folder = writeScene(dir, c.shift, 2);
    const auto form = showWindow();
    TDisparityPage& page = showDisparityPage(*form);
    openScene(page, folder);
    typeValue(page.Options->RadiusBox, 4);

    clickCentre(page.Scene->RectificationButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return page.Scene->RectificationButton->isEnabled(); }, kCheckMilliseconds));
    const QString text = page.Scene->RectificationText->Caption();
    EXPECT_TRUE(text.contains(c.verdict)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("dyavg"))) << text.toStdString();
  }
}

}  // namespace
}  // namespace stereoprobe::gui
