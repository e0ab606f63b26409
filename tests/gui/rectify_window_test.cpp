// A user's own pair made rectified in the window: "Ректифицировать…" rectifies the frames shown
// (by their matches, or by a rig's stereo calibration read through "Калибровка…"), opens the
// result as a scene and checks it; its window shows the rectified frames and figures, keeps the
// scene on request, and a cancel or new frames stop it.

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <variant>

#include "engine/pair_view.h"
#include "io/calibration.h"
#include "io/file_bytes.h"
#include "io/scene_folder.h"
#include "rectify/colour_frame.h"
#include "rectify/rectify.h"
#include "rectify/report_names.h"
#include "rectify/scene_writer.h"
#include "rectify/stereo_calibration.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tests/support/rig_calibration.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr double kTurn = 1.5;  // degrees the right camera is turned about its optical axis
constexpr int kRectifyMilliseconds = 120000;

// The generator's scene seen by a right camera turned by kTurn and, for two photos, moved up:
// rows that are off by several pixels and slanted.
std::string writeTurnedPair(const testing::TempDir& dir, int32_t verticalShift, int32_t width = kWidth,
                            int32_t height = kHeight) {
  const std::string folder = dir.path("turned");
  samples::writeSceneFolder(folder, {.width = width, .height = height, .seed = 5, .maxDisparity = width / 10,
                                     .verticalShift = verticalShift, .rightTurn = kTurn});
  return folder;
}

rectify::ColourFrame shownFrame(TForm1& form, Side side) {
  return rectify::colourFrameOf(engine::sampleViewOf(form.Study.pair(), side));
}

bool waitForRectification(TDisparityPage& page) {
  return QTest::qWaitFor([&] { return page.Rectify->RectifyButton->isEnabled(); }, kRectifyMilliseconds);
}

// Two photos: the window ends up studying exactly what the rectify layer makes of them, with the
// range from its matches and no camera, its rows agreeing by the window's own check; the preview
// shows the pair with its matches; "Сохранить сцену…" keeps it, and never over another scene.
TEST(RectifyWindow, TwoPhotosBecomeTheSceneStudiedAndCanBeKept) {
  const testing::TempDir dir;
  const std::string photos = writeTurnedPair(dir, 4);
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, QString::fromStdString(photos + "/im0.png"));
  loadThroughDialog(*form, Side::Right, QString::fromStdString(photos + "/im1.png"));
  const rectify::Outcome outcome =
      rectify::rectifyUncalibrated(shownFrame(*form, Side::Left), shownFrame(*form, Side::Right), nullptr);
  ASSERT_TRUE(std::holds_alternative<rectify::Rectified>(outcome));
  const rectify::Rectified& expected = std::get<rectify::Rectified>(outcome);
  TDisparityPage& page = showDisparityPage(*form);

  clickCentre(page.Rectify->RectifyButton);
  ASSERT_TRUE(waitForRectification(page));

  EXPECT_EQ(expected.left, shownFrame(*form, Side::Left));
  EXPECT_EQ(expected.right, shownFrame(*form, Side::Right));
  EXPECT_EQ(*expected.calibration.ndisp - 1, page.Options->MaxDisparityBox->Value());
  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_FALSE(form->Study.calibration()->camera.has_value());
  ASSERT_TRUE(page.Rectify->Window->isVisible());
  EXPECT_FALSE(page.Rectify->Preview->Empty());
  EXPECT_EQ(std::min<size_t>(expected.inliers.size(), TPairPreview::kMostMatches),
            page.Rectify->Preview->Matches().size());
  const QStringList figures = page.Rectify->FiguresText->Caption().split('\n');
  ASSERT_EQ(rectify::names::figures().size(), size_t(figures.size()));
  EXPECT_EQ(QString("из них согласных: %1").arg(expected.report.inliers), figures[1]);
  EXPECT_EQ(QString("медиана |dy|: %1").arg(expected.report.dyMedian, 0, 'f', 2), figures[2]);
  EXPECT_TRUE(page.Rectify->StatusText->Caption().contains(QString("0..%1").arg(*expected.calibration.ndisp - 1)))
      << page.Rectify->StatusText->Caption().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Scene->RectificationButton->isEnabled(); }, kRectifyMilliseconds));
  EXPECT_TRUE(page.Scene->RectificationText->Caption().contains("пара ректифицирована"))
      << page.Scene->RectificationText->Caption().toStdString();

  // A folder dialog chooses a folder that exists (its own button makes a new one).
  ASSERT_TRUE(std::filesystem::create_directory(dir.path("kept")));
  const QString kept = QString::fromStdString(dir.path("kept"));
  {
    FileChoice choice(kept);
    clickCentre(page.Rectify->SaveSceneButton);
  }
  const io::SceneOpen reopened = io::openSceneFolder(dir.path("kept"));
  ASSERT_TRUE(reopened.opened()) << reopened.reason;
  EXPECT_EQ(expected.calibration.ndisp, reopened.scene->calibration.ndisp);
  const std::vector<uint8_t> left = io::readFileBytes(dir.path("kept/im0.png")).bytes;
  ErrorBox box;
  FileChoice again(kept);
  clickCentre(page.Rectify->SaveSceneButton);
  ASSERT_TRUE(box.answered());
  EXPECT_TRUE(box.text().contains("уже есть im0.png")) << box.text().toStdString();
  EXPECT_EQ(left, io::readFileBytes(dir.path("kept/im0.png")).bytes);
}

// A rig's raw frames with its stereo calibration: the scene opened has the rig's camera, so the
// map reads depths; a calibration made for frames of another size is refused with both sizes.
TEST(RectifyWindow, ARigsFramesWithItsCalibrationOpenWithTheRigsCamera) {
  const testing::TempDir dir;
  const std::string raw = writeTurnedPair(dir, 0);
  const std::string rig = dir.write("stereo.yml", [] {
    const std::string text = testing::rigCalibrationYaml(kWidth, kHeight, kTurn, kWidth, kHeight);
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  const std::string otherSize = dir.write("other.yml", [] {
    const std::string text = testing::rigCalibrationYaml(kWidth, kHeight, kTurn, 640, 480);
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, QString::fromStdString(raw + "/im0.png"));
  loadThroughDialog(*form, Side::Right, QString::fromStdString(raw + "/im1.png"));
  const rectify::StereoCalibrationLoad stereo = rectify::loadStereoCalibrationFile(rig);
  ASSERT_TRUE(stereo.loaded()) << stereo.reason;
  const rectify::Outcome outcome = rectify::rectifyCalibrated(shownFrame(*form, Side::Left),
                                                              shownFrame(*form, Side::Right), *stereo.calibration, 0.0, nullptr);
  ASSERT_TRUE(std::holds_alternative<rectify::Rectified>(outcome));
  const rectify::Rectified& expected = std::get<rectify::Rectified>(outcome);
  TDisparityPage& page = showDisparityPage(*form);
  {
    ErrorBox box;
    FileChoice choice(QString::fromStdString(otherSize));
    clickCentre(page.Scene->CalibrationButton);
    ASSERT_TRUE(box.answered());
    EXPECT_TRUE(box.text().contains("640 x 480, а кадры 400 x 300")) << box.text().toStdString();
  }
  {
    FileChoice choice(QString::fromStdString(rig));
    clickCentre(page.Scene->CalibrationButton);
  }

  clickCentre(page.Rectify->RectifyButton);
  ASSERT_TRUE(waitForRectification(page));

  // The window's calibration is the calib.txt the result was written as.
  ASSERT_TRUE(rectify::writeRectifiedScene(dir.path("expected"), expected).written());
  const io::CalibrationLoad written = io::loadCalibrationFile(dir.path("expected/calib.txt"));
  ASSERT_TRUE(written.loaded()) << written.reason;
  EXPECT_EQ(expected.left, shownFrame(*form, Side::Left));
  ASSERT_TRUE(form->Study.calibration().has_value());
  ASSERT_TRUE(form->Study.calibration()->camera.has_value());
  EXPECT_EQ(written.calibration->camera->focal, form->Study.calibration()->camera->focal);
  EXPECT_EQ(written.calibration->camera->baseline, form->Study.calibration()->camera->baseline);
  EXPECT_LT(std::abs(form->Study.calibration()->camera->baseline - 100.0), 1e-3);  // the rig's
  EXPECT_FALSE(page.Scene->StereoCalibration().has_value());  // it served the raw frames
}

// A cancel stops the rectification and leaves the frames as they were; so do new frames, which
// also retire the preview of a finished one.
TEST(RectifyWindow, ACancelOrNewFramesStopItAndChangeNothingElse) {
  const testing::TempDir dir;
  const std::string photos = writeTurnedPair(dir, 4, 1282, 1110);
  const auto form = showWindow();
  const QString left = QString::fromStdString(photos + "/im0.png");
  loadThroughDialog(*form, Side::Left, left);
  loadThroughDialog(*form, Side::Right, QString::fromStdString(photos + "/im1.png"));
  const rectify::ColourFrame before = shownFrame(*form, Side::Left);
  TDisparityPage& page = showDisparityPage(*form);

  clickCentre(page.Rectify->RectifyButton);
  clickCentre(page.Rectify->CancelButton);

  EXPECT_EQ(QString("Ректификация отменена"), page.Rectify->StatusText->Caption());
  EXPECT_TRUE(page.Rectify->RectifyButton->isEnabled());
  EXPECT_FALSE(page.Rectify->SaveSceneButton->isEnabled());
  EXPECT_EQ(left, form->Study.framePath(Side::Left));

  clickCentre(page.Rectify->RectifyButton);
  showFirstPage(*form);
  loadThroughDialog(*form, Side::Left, left);

  EXPECT_EQ(QString("Ректификация отменена: загружены другие кадры"), page.Rectify->StatusText->Caption());
  EXPECT_TRUE(page.Rectify->RectifyButton->isEnabled());
  QTest::qWait(50);  // an outcome already on its way must not arrive
  EXPECT_EQ(before, shownFrame(*form, Side::Left));
  EXPECT_EQ(left, form->Study.framePath(Side::Left));
}

// Frames with nothing in common are refused with the layer's reason, and nothing changes.
TEST(RectifyWindow, FramesWithoutCommonMatchesAreRefusedWithTheReason) {
  const testing::TempDir dir;
  const samples::StereoImages first = dots(200, 150);
  const samples::StereoImages second = samples::randomDotPair({.width = 200, .height = 150, .seed = 99});
  const auto form = showWindow();
  loadPair(*form, dir, first.left, second.right);
  TDisparityPage& page = showDisparityPage(*form);

  clickCentre(page.Rectify->RectifyButton);
  ASSERT_TRUE(waitForRectification(page));

  const QString status = page.Rectify->StatusText->Caption();
  EXPECT_TRUE(status.startsWith("Ректификация не удалась: too few matches")) << status.toStdString();
  EXPECT_FALSE(page.Rectify->SaveSceneButton->isEnabled());
  EXPECT_FALSE(form->Study.calibration().has_value());
}

}  // namespace
}  // namespace stereoprobe::gui
