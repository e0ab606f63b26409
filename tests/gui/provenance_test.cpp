// What each result was made from travels with it: a scene opens whole or not at all, a scene
// brings its own truth or none, a click on a map aims with that map's own winners, the best
// match reads the aggregated curve of the pixel aimed at, and the rectification verdict goes
// with the frames it was made from.

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/cost_curve.h"
#include "engine/pair_view.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

constexpr int kOutcomeMilliseconds = 60000;
constexpr int kCensusItem = 1;
constexpr int kSgm8Item = 2;

std::string writeScene(const testing::TempDir& dir, const std::string& name, int32_t scale = 1) {
  const std::string folder = dir.path(name);
  samples::writeSceneFolder(folder, {.width = 96 * scale, .height = 64 * scale, .maxDisparity = 12 * scale});
  return folder;
}

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the value of a calib.txt key (the key=value line).
void setCalibrationKey(const std::string& folder, const std::string& key, const std::string& value) {
  const std::string path = folder + "/calib.txt";
  writeText(path, std::regex_replace(readText(path), std::regex("(^|\n)" + key + "=[^\n]*"), "$1" + key + "=" + value));
}

void openScene(TDisparityPage& page, const std::string& folder) {
  FileChoice choice(QString::fromStdString(folder));
  clickCentre(page.Scene->OpenSceneButton);
}

// What a refused scene must leave as it was.
struct Seen {
  QString leftSize, rightSize;
  uint64_t frames;
  int32_t truthWidth;
  float truthAtCentre;
  int32_t calibrationWidth;
  int maxDisparity;
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(TForm1& form) {
  const auto& truth = form.Study.truth();
  const auto& calibration = form.Study.calibration();
  return {form.Label17->Caption(),
          form.Label18->Caption(),
          form.Study.framesGeneration(),
          truth ? truth->width : 0,
          form.Study.truthAt({48, 32}),
          calibration && calibration->width ? *calibration->width : 0,
          DisparityPageOf(form).Options->MaxDisparityBox->Value()};
}

// A scene opened, then a second one spoilt by `spoil`: the second is refused in an error box
// whose text has every part of `reasonHas`, and the window shows what it showed before.
void expectRefusedLeavingTheWindow(const std::function<void(const std::string& folder)>& spoil,
                                   const std::vector<QString>& reasonHas) {
  const testing::TempDir dir;
  const std::string first = writeScene(dir, "first");
  const std::string second = writeScene(dir, "second", 2);
  spoil(second);
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);
  openScene(page, first);
  const Seen before = seen(*form);

  ErrorBox box;
  openScene(page, second);

  ASSERT_TRUE(box.answered());
  for (const QString& part : reasonHas) EXPECT_TRUE(box.text().contains(part)) << box.text().toStdString();
  EXPECT_EQ(before, seen(*form));
}

TEST(Provenance, ARefusedSceneLeavesTheWindowAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> spoil;
    std::vector<QString> reasonHas;
  } const kCases[] = {
      {"the right frame cannot be read", [](const std::string& f) { writeText(f + "/im1.png", "not a picture"); },
       {"im1.png"}},
      {"a truth that cannot be read", [](const std::string& f) { writeText(f + "/disp0GT.pfm", "Pf\n2 2\n-1\n"); },
       {"disp0GT.pfm"}},
      {"a calibration for frames of another size", [](const std::string& f) { setCalibrationKey(f, "width", "640"); },
       {"640 x 128", "192 x 128"}},
      {"more disparities than a map may have", [](const std::string& f) { setCalibrationKey(f, "ndisp", "1100"); },
       {"1100", "1024"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expectRefusedLeavingTheWindow(c.spoil, c.reasonHas);
  }
}

// A folder without a scene's files, or with a calibration that cannot be read, is refused before
// any frame is read.
TEST(Provenance, AFolderThatIsNoSceneIsRefusedNamingWhatIsMissing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> spoil;
    const char* reasonHas;
  } const kCases[] = {
      {"no right frame", [](const std::string& f) { std::filesystem::remove(f + "/im1.png"); }, "im1.png is missing"},
      {"no calibration", [](const std::string& f) { std::filesystem::remove(f + "/calib.txt"); }, "calib.txt is missing"},
      {"a calibration without its baseline", [](const std::string& f) { setCalibrationKey(f, "baseline", "x"); },
       "baseline"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expectRefusedLeavingTheWindow(c.spoil, {c.reasonHas});
  }
}

TEST(Provenance, ASceneWithoutATruthClearsTheTruthShownAndScoresNothing) {
  const testing::TempDir dir;
  const std::string first = writeScene(dir, "first");
  const std::string second = writeScene(dir, "second");
  std::filesystem::remove(second + "/disp0GT.pfm");
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);
  openScene(page, first);
  ASSERT_TRUE(form->Study.truth().has_value());

  openScene(page, second);
  ASSERT_TRUE(buildMap(page));

  EXPECT_FALSE(form->Study.truth().has_value());
  EXPECT_EQ(QString(), page.Map->Metrics->Caption());
  EXPECT_EQ(QString(), page.Map->RunsGrid->Cell(0, 9));
}

// The census + SGM map's winners differ from the table's rule's at many pixels: a click aims the
// right frame with the map's own.
TEST(Provenance, AClickOnACensusSgmMapAimsWithThatMapsWinner) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  chooseItem(page.Options->CostBox, kCensusItem);
  chooseItem(page.Options->AggregationBox, kSgm8Item);
  ASSERT_TRUE(buildMap(page));
  const engine::MatchParams params = page.Options->Params();
  ASSERT_EQ(engine::Aggregation::Sgm8, params.aggregation);
  const engine::DisparityResult map = engineMap(study.expected, params);

  int differing = 0;
  for (int32_t y = 2; y < kFixtureHeight && differing < 4; y += 3) {
    for (int32_t x = 10; x < kFixtureWidth && differing < 4; x += 3) {
      const int32_t winner = map.winner[static_cast<size_t>(y - 1) * kFixtureWidth + (x - 1)];
      const int32_t plain = engine::winnerOf(study.expected.curve({x, y}, params.radius, 0, 7), 0).disparity;
      if (winner == plain) continue;
      ++differing;
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);

      clickOn(page.Map->MapImage, mapPointOf(*study.form, {x, y}));

      EXPECT_EQ((FramePoint{x, y}), study.aimOf(Side::Left));
      EXPECT_EQ((FramePoint{x - winner, y}), study.aimOf(Side::Right));
    }
  }
  EXPECT_GT(differing, 0) << "the fixture shows no pixel where the two rules differ";
}

// Nudged onto another row, the left aim has no aggregated curve until its row arrives: the best
// match meanwhile is the raw curve's, never the previous pixel's S.
TEST(Provenance, TheBestMatchNeverReadsAnotherPixelsAggregatedCurve) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->RadiusBox, 0);
  typeValue(page.Options->MaxDisparityBox, 7);
  chooseItem(page.Options->AggregationBox, kSgm8Item);
  // The square's top row: its S chooses the square's 3.
  const FramePoint square{32, 32};
  showFirstPage(*study.form);
  study.aim(Side::Left, square);
  showDisparityPage(*study.form);
  clickOn(page.Sheet, {700, 500});  // the arrows move the aims again, not the list
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Row->WinnerLabel->Caption().startsWith("S:"); }, kOutcomeMilliseconds));
  ASSERT_TRUE(page.Row->WinnerLabel->Caption().startsWith("S: d* 3")) << page.Row->WinnerLabel->Caption().toStdString();
  const FramePoint above{32, 33};
  const int32_t raw = engine::winnerOf(study.expected.curve(above, 0, 0, 7), 0).disparity;
  ASSERT_NE(3, raw);

  // No event runs between the two keys: the new row's S cannot have arrived.
  pressKey(*study.form, Qt::Key_Up);
  pressKey(*study.form, Qt::Key_M, Qt::ControlModifier);

  EXPECT_EQ(above, study.aimOf(Side::Left));
  EXPECT_EQ((FramePoint{above.x - raw, above.y}), study.aimOf(Side::Right));
}

// The aggregated row of the old frames never shows after new ones: the curve's S is the new
// frames', exactly.
TEST(Provenance, TheAggregatedRowFollowsNewFrames) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->RadiusBox, 0);
  typeValue(page.Options->MaxDisparityBox, 7);
  chooseItem(page.Options->AggregationBox, kSgm8Item);
  showFirstPage(*study.form);
  study.aim(Side::Left, kInSquare);
  showDisparityPage(*study.form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Row->WinnerLabel->Caption().startsWith("S:"); }, kOutcomeMilliseconds));
  const std::vector<double> before = page.Row->CurveChart->SecondSeries();

  // Another right frame: the square moved by 5 instead of 3.
  showFirstPage(*study.form);
  const samples::RandomDotLayout layout{
      .width = kFixtureWidth, .height = kFixtureHeight, .squareShiftX = -5, .squareSize = 16};
  const samples::StereoImages other = samples::randomDotPair(layout);
  const std::string right = study.dir.writeBmp("other_right.bmp", other.right);
  loadThroughDialog(*study.form, Side::Right, QString::fromStdString(right));
  study.aim(Side::Left, kInSquare);
  showDisparityPage(*study.form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Row->WinnerLabel->Caption().startsWith("S:"); }, kOutcomeMilliseconds));

  StudyPair frames;
  frames.load(study.dir.path("left.bmp"), Side::Left);
  frames.load(right, Side::Right);
  const engine::PixelCurves expected = engine::pixelCurves(engine::sampleViewOf(frames.pair(), Side::Left),
                                                           engine::sampleViewOf(frames.pair(), Side::Right),
                                                           kInSquare.x, kInSquare.y, page.Options->Params());
  std::vector<double> shown;
  for (int32_t s : expected.aggregated) shown.push_back(s / 8.0);
  EXPECT_EQ(shown, page.Row->CurveChart->SecondSeries());
  EXPECT_NE(before, page.Row->CurveChart->SecondSeries());
}

TEST(Provenance, NewFramesRetireTheRectificationVerdict) {
  const testing::TempDir dir;
  const std::string first = writeScene(dir, "first");
  const std::string second = writeScene(dir, "second", 2);
  const auto form = showWindow();
  TDisparityPage& page = showDisparityPage(*form);
  openScene(page, first);
  clickCentre(page.Scene->RectificationButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Scene->RectificationButton->isEnabled(); }, kOutcomeMilliseconds));
  ASSERT_FALSE(page.Scene->RectificationText->Caption().isEmpty());

  // A verdict shown, then a check still running when the next frames come.
  openScene(page, second);
  EXPECT_EQ(QString(), page.Scene->RectificationText->Caption());
  clickCentre(page.Scene->RectificationButton);
  openScene(page, first);

  EXPECT_EQ(QString(), page.Scene->RectificationText->Caption());
  EXPECT_TRUE(page.Scene->RectificationButton->isEnabled());
  QTest::qWait(1000);
  EXPECT_EQ(QString(), page.Scene->RectificationText->Caption());
}

// A calib.txt beside a left frame loaded by itself sets the range; one made for frames of another
// size is refused naming both sizes, as "Калибровка…" refuses it.
TEST(Provenance, ACalibrationBesideALeftFrameMustFitIt) {
  const testing::TempDir dir;
  const std::string fitting = writeScene(dir, "fitting");
  const std::string other = writeScene(dir, "other");
  setCalibrationKey(other, "height", "480");
  const auto form = showWindow();
  TDisparityPage& page = DisparityPageOf(*form);

  loadThroughDialog(*form, Side::Left, QString::fromStdString(fitting + "/im0.png"));
  ASSERT_TRUE(form->Study.calibration().has_value());
  EXPECT_EQ(12, page.Options->MaxDisparityBox->Value());
  form->Study.setCalibration(std::nullopt);
  {
    ErrorBox box;
    loadThroughDialog(*form, Side::Left, QString::fromStdString(other + "/im0.png"));
    ASSERT_TRUE(box.answered());
    EXPECT_TRUE(box.text().contains("96 x 480") && box.text().contains("96 x 64")) << box.text().toStdString();
  }
  EXPECT_FALSE(form->Study.calibration().has_value());
}

}  // namespace
}  // namespace stereoprobe::gui
