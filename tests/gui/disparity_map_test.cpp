// The whole map on the page "Диспаратность": building and cancelling it, reading it under the
// pointer, aiming from it, and ground truth with its scores, through real events.

#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>

#include "io/ground_truth.h"
#include "io/map_files.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

// How soon a stopped worker must be gone. The engine reads its stop request before every row
// (a few ms of work at 2048 pixels and 1024 disparities, tens under the sanitizers); the long
// build below takes about a second or more when nothing stops it, so a worker that ignores the
// request fails.
constexpr int kWorkerGoneMilliseconds = 500;

// True once every worker of the process's pool has ended within the bound; the outcomes they
// posted to the window's thread have then been delivered, so whatever a dropped outcome would
// change has changed.
bool workersGone() {
  if (!QThreadPool::globalInstance()->waitForDone(kWorkerGoneMilliseconds)) return false;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return true;
}

TEST(Map, BuildShowsTheEnginesMapAndThePointerReadsIt) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);

  ASSERT_TRUE(buildMap(page));

  engine::MatchParams params;
  params.radius = 1;
  params.maxDisparity = 7;
  const engine::DisparityResult map = engineMap(study.expected, params);
  EXPECT_EQ(io::disparityColourImage(map.disparity, map.width, map.height, 0, 7),
            page.Map->MapImage->Picture());
  EXPECT_EQ(page.Map->BuildProgress->Max(), page.Map->BuildProgress->Position());
  struct Case {
    FramePoint pixel;
    QString readout;
  } const kCases[] = {
      {kInSquare, "X 32  Y 24  d 3  C 0  ratio inf"},
      {kInBackground, "X 10  Y 40  d 1  C 0  ratio inf"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.readout.toStdString());

    moveOver(page.Map->MapImage, mapPointOf(*study.form, c.pixel));

    EXPECT_EQ(c.readout, page.Map->MapReadout->Caption());
  }
}

// With subpixel on, estimates read with two decimals, and the curve carries the parabola
// through the winner and its two neighbours; the left-right check joins in the map.
TEST(Map, SubpixelEstimatesReadWithTwoDecimalsAndTheCurveShowsTheirParabola) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  clickCentre(page.Options->SubpixelCheck);
  clickCentre(page.Options->LeftRightCheck);

  ASSERT_TRUE(buildMap(page));
  moveOver(page.Map->MapImage, mapPointOf(*study.form, kInSquare));

  engine::MatchParams params{.radius = 1, .maxDisparity = 7};
  params.leftRightTolerance = 1;
  params.subpixel = true;
  const engine::DisparityResult map = engineMap(study.expected, params);
  const size_t k = static_cast<size_t>(kInSquare.y - 1) * kFixtureWidth + kInSquare.x - 1;
  EXPECT_EQ(QString::asprintf("X 32  Y 24  d %.2f  C %d  ratio inf", map.disparity[k], map.winnerCost[k]),
            page.Map->MapReadout->Caption());
  const std::vector<int32_t> curve = study.expected.curve(kInSquare, 1, 0, 7);
  const std::vector<QPointF>& fit = page.Row->CurveChart->Fit();
  ASSERT_FALSE(fit.empty());
  EXPECT_EQ(QPointF(2, curve[2]), fit.front());
  EXPECT_EQ(QPointF(4, curve[4]), fit.back());
}

// Both frames are aimed as clicks on their images would aim them: the left at the pixel, the
// right at the pixel the map matched it with.
TEST(Map, AClickAimsBothFramesAsClicksOnTheirImagesWould) {
  StudyWindow byMap;
  TDisparityPage& page = showDisparityPage(*byMap.form);
  ASSERT_TRUE(buildMap(page));
  StudyWindow byImages;
  byImages.aim(Side::Left, kInSquare);
  byImages.aim(Side::Right, {kInSquare.x - 3, kInSquare.y});

  clickOn(page.Map->MapImage, mapPointOf(*byMap.form, kInSquare));

  EXPECT_EQ(kInSquare, byMap.aimOf(Side::Left));
  EXPECT_EQ((FramePoint{kInSquare.x - 3, kInSquare.y}), byMap.aimOf(Side::Right));
  const auto clicked = placesAndTexts(*byImages.form);
  const auto picked = placesAndTexts(*byMap.form);
  for (const char* name : {"Edit4", "Edit5", "Edit8", "Edit9", "ScrollBox1", "ScrollBox2",
                           "Image3", "Image4", "Label6"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(clicked.at(name), picked.at(name));
  }
  EXPECT_EQ(byMap.expected.curve(kInSquare, 0, 0, 63), page.Row->CurveChart->Series());
}

// The saved PFM holds the map as built (no estimate: +inf, which a ground-truth reader takes
// for unknown).
TEST(Map, SavedAsPfmReadsBackAsTheMapBuilt) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  ASSERT_TRUE(buildMap(page));
  const std::string path = study.dir.path("map.pfm");

  {
    FileChoice choice(QString::fromStdString(path));
    clickCentre(page.Map->SaveButton);
    ASSERT_TRUE(choice.answered());
  }

  const engine::DisparityResult map = engineMap(study.expected, engine::MatchParams{.radius = 0});
  const io::TruthLoad saved = io::loadGroundTruthFile(path);
  ASSERT_TRUE(saved.loaded()) << saved.reason;
  ASSERT_EQ(map.disparity.size(), saved.truth->disparity.size());
  for (size_t k = 0; k < map.disparity.size(); ++k) {
    const float read = saved.truth->disparity[k];
    if (map.disparity[k] != read && !(std::isinf(map.disparity[k]) && std::isnan(read))) {
      ADD_FAILURE() << "pixel " << k << ": " << map.disparity[k] << " saved as " << read;
      break;
    }
  }
}

// The largest pair: with the widest range, radius 10, uniqueness, the left-right check and
// subpixel on its map takes about a second on two cores (several under the sanitizers), so what
// stops a build stops it long before its end.
samples::StereoImages largePair() {
  samples::RandomDotLayout layout;
  layout.width = 2048;
  layout.height = 1536;
  return samples::randomDotPair(layout);
}

void startLongBuild(TDisparityPage& page) {
  typeValue(page.Options->MaxDisparityBox, 1023);
  clickCentre(page.Options->UniquenessCheck);
  clickCentre(page.Options->LeftRightCheck);
  clickCentre(page.Options->SubpixelCheck);
  clickCentre(page.Map->BuildButton);
  ASSERT_TRUE(page.Map->CancelButton->isEnabled());
}

TEST(Map, CancelStopsABuildAndLeavesNoMap) {
  StudyWindow study(largePair());
  replaceRadiusText(*study.form, "10");
  TDisparityPage& page = showDisparityPage(*study.form);
  startLongBuild(page);

  clickCentre(page.Map->CancelButton);

  ASSERT_TRUE(workersGone());
  EXPECT_FALSE(page.Map->CancelButton->isEnabled());
  EXPECT_EQ(0, page.Map->BuildProgress->Position());
  EXPECT_EQ(QString("Построение отменено"), page.Map->MapStateLabel->Caption());
  EXPECT_TRUE(page.Map->MapImage->Picture().isNull());
}

// A load, a new radius, range or option stops a running build; after a finished build, each
// marks the map shown as out of date and leaves it shown.
TEST(Map, ALoadOrAChangeOfInputsCancelsABuildAndMarksAShownMapOutOfDate) {
  struct Case {
    const char* name;
    std::function<void(StudyWindow&, TDisparityPage&)> change;
  } const kCases[] = {
      {"load", [](StudyWindow& s, TDisparityPage&) {
         showFirstPage(*s.form);
         loadThroughDialog(*s.form, Side::Right, QString::fromStdString(s.dir.path("right.bmp")));
       }},
      {"radius", [](StudyWindow& s, TDisparityPage&) {
         showFirstPage(*s.form);
         replaceRadiusText(*s.form, "3");
       }},
      {"range", [](StudyWindow&, TDisparityPage& page) { typeValue(page.Options->MinDisparityBox, 1); }},
      {"option", [](StudyWindow&, TDisparityPage& page) { clickCentre(page.Options->SubpixelCheck); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StudyWindow built;
    TDisparityPage& done = showDisparityPage(*built.form);
    ASSERT_TRUE(buildMap(done));
    const qint64 shown = done.Map->MapImage->Picture().cacheKey();
    StudyWindow running(largePair());
    replaceRadiusText(*running.form, "10");
    TDisparityPage& busy = showDisparityPage(*running.form);
    startLongBuild(busy);

    c.change(running, busy);
    c.change(built, done);

    ASSERT_TRUE(workersGone());
    EXPECT_EQ(QString("Построение отменено: кадры или параметры изменились"), busy.Map->MapStateLabel->Caption());
    EXPECT_FALSE(busy.Map->CancelButton->isEnabled());
    EXPECT_TRUE(busy.Map->MapImage->Picture().isNull());
    EXPECT_EQ(QString("Карта устарела: кадры или параметры изменились"), done.Map->MapStateLabel->Caption());
    EXPECT_EQ(shown, done.Map->MapImage->Picture().cacheKey());
  }
}

// A second press of the button while a build runs stops the first worker and starts another;
// cancelling that one at once, both are gone within the bound, so the first did not run on.
TEST(Map, ASecondBuildStopsTheFirstWorker) {
  StudyWindow study(largePair());
  replaceRadiusText(*study.form, "10");
  TDisparityPage& page = showDisparityPage(*study.form);
  startLongBuild(page);

  clickCentre(page.Map->BuildButton);
  const bool secondRunning = page.Map->CancelButton->isEnabled();
  clickCentre(page.Map->CancelButton);

  EXPECT_TRUE(secondRunning);
  ASSERT_TRUE(workersGone());
  EXPECT_EQ(QString("Построение отменено"), page.Map->MapStateLabel->Caption());
  EXPECT_TRUE(page.Map->MapImage->Picture().isNull());
}

// Closing the window during a build and the window going, as when the program ends (closing
// the main window ends the program's loop, which destroys it): the worker is stopped, not waited
// for. The whole map would take minutes; a stopped worker ends within a row of work, so the
// close takes a fraction of the bound, even under the sanitizers.
TEST(Map, ClosingTheWindowDuringABuildStopsItsWorker) {
  constexpr qint64 kCloseBoundMilliseconds = 10000;
  StudyWindow study(largePair());
  replaceRadiusText(*study.form, "10");
  TDisparityPage& page = showDisparityPage(*study.form);
  startLongBuild(page);
  QElapsedTimer closing;
  closing.start();

  study.form->close();
  study.form.reset();

  EXPECT_LT(closing.elapsed(), kCloseBoundMilliseconds);
  EXPECT_TRUE(workersGone());
}

}  // namespace
}  // namespace stereoprobe::gui
