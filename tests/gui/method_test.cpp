// The page's method controls: the census cost and semi-global aggregation build the map the
// command-line tool computes; the curve shows the aggregated cost beside the raw one; every
// build is a row of the runs table; live mode builds by itself.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/cost_curve.h"
#include "engine/pair_view.h"
#include "io/map_files.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tests/support/run_process.h"
#include "tools/samples/scene.h"

namespace stereoprobe::gui {
namespace {

// Upper limit for the polled waits below. qWaitFor returns as soon as its condition holds, so a
// large limit slows a failing run but not a passing one.
constexpr int kOutcomeMilliseconds = 60000;
// Positions in the page's CostBox and AggregationBox lists; reordering either list breaks these
// numbers.
constexpr int kCensusItem = 1;
constexpr int kSgm8Item = 2;

// The first test repeats 96 and 64 when it encodes the ground truth, so the two places must change
// together.
samples::StereoScene smallScene() {
  samples::SceneLayout layout;
  layout.width = 96;
  layout.height = 64;
  return samples::stereoScene(layout);
}

void chooseCensusSgm8(TDisparityPage& page) {
  page.Options->CostBox->SetItemIndex(kCensusItem);
  page.Options->AggregationBox->SetItemIndex(kSgm8Item);
}

// Page and tool read the same two bitmaps, which StudyWindow left in its directory. The tool's
// arguments must repeat the page's settings: the maximum of 15 and both methods are set here,
// while radius 0 is what the page starts with.
TEST(Methods, CensusAndEightPathsScoreAsTheCommandLineTool) {
  const samples::StereoScene scene = smallScene();
  StudyWindow study({scene.left, scene.right});
  const std::string truth = study.dir.write("gt.pfm", io::encodePfm(scene.groundTruth, 96, 64));
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 15);
  chooseCensusSgm8(page);
  {
    // Made before the click, because the click opens a dialog that has to be answered before the
    // test can go on.
    FileChoice choice(QString::fromStdString(truth));
    clickCentre(page.Map->TruthButton);
  }

  ASSERT_TRUE(buildMap(page));

  const testing::ProcessResult run = testing::runProcess(
      STEREOPROBE_DISPARITY_EXE,
      {study.dir.path("left.bmp"), study.dir.path("right.bmp"), "--radius", "0", "--max-disparity", "15",
       "--cost", "census", "--aggregation", "sgm8", "--gt", truth, "--json"});
  // Stops here on failure: output that is not JSON would parse to an empty object, and its missing
  // numbers would read as 0.
  ASSERT_EQ(0, run.exitCode) << run.err;
  const QJsonObject tool = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const QString metrics = page.Map->Metrics->Caption();
  // Both sides are rounded to two decimals, so 3.14159 from the tool matches "3.14 %" on the page.
  EXPECT_TRUE(metrics.startsWith(QString::asprintf("bad 0.5: %.2f %%\nbad 1.0: %.2f %%\nbad 2.0: %.2f %%",
                                                   tool.value("bad_0.5").toDouble(), tool.value("bad_1").toDouble(),
                                                   tool.value("bad_2").toDouble())))
      << metrics.toStdString();
  EXPECT_EQ(QString("census"), tool.value("cost").toString());
  EXPECT_EQ(QString::number(tool.value("p1").toInt()) + "/" + QString::number(tool.value("p2").toInt()),
            page.Map->RunsGrid->Cell(0, 4));
}

// With aggregation the curve carries S / paths at the aim, the exact aggregated cost of that
// pixel; the box alone shows one series.
TEST(Methods, TheCurveShowsTheAggregatedCostBesideTheRawOne) {
  StudyWindow study;
  // Aiming clicks an image on the first page, so it has to come before the tab is changed.
  study.aim(Side::Left, kInSquare);
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  EXPECT_TRUE(page.Row->CurveChart->SecondSeries().empty());

  chooseCensusSgm8(page);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Row->CurveChart->SecondSeries().empty(); }, kOutcomeMilliseconds));
  engine::MatchParams params{.radius = 0, .maxDisparity = 7};
  params.cost = engine::CostKind::Census;
  params.aggregation = engine::Aggregation::Sgm8;
  const engine::PixelCurves expected =
      engine::pixelCurves(engine::sampleViewOf(study.expected.pair(), Side::Left),
                          engine::sampleViewOf(study.expected.pair(), Side::Right), kInSquare.x, kInSquare.y, params);
  EXPECT_EQ(expected.cost, page.Row->CurveChart->Series());
  // The loop indexes both lists by the same k, so a difference in length must end the test first.
  ASSERT_EQ(expected.aggregated.size(), page.Row->CurveChart->SecondSeries().size());
  for (size_t k = 0; k < expected.aggregated.size(); ++k) {
    // Dividing by 8.0 keeps the fraction: a sum of 20 over eight paths gives 2.5. A power of two
    // divides exactly in a double, so plain equality is enough.
    EXPECT_EQ(expected.aggregated[k] / 8.0, page.Row->CurveChart->SecondSeries()[k]);
  }
  const engine::CurveWinner winner = engine::winnerOf(expected.aggregated, 0);
  // The first mark has to follow the minimum of the aggregated curve, which can differ from that
  // of the raw one.
  EXPECT_EQ(static_cast<double>(winner.disparity), page.Row->CurveChart->Marks().front().X);
}

TEST(Methods, EachBuildIsARunAndAClickOnARowShowsItsMap) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  ASSERT_TRUE(buildMap(page));
  const QImage first = page.Map->MapImage->Picture();
  chooseCensusSgm8(page);
  ASSERT_TRUE(buildMap(page));
  // Without two different pictures the last check would pass even if the click on the row did
  // nothing.
  ASSERT_NE(first, page.Map->MapImage->Picture());

  TStringGrid* runs = page.Map->RunsGrid;
  // CellRect is used in the viewport's coordinates, so the viewport gets the click and not the
  // grid around it.
  clickOn(runs->viewport(), runs->CellRect(0, 0).center());

  EXPECT_EQ(2, runs->RowCount());
  EXPECT_EQ(QString("SAD"), runs->Cell(0, 1));
  EXPECT_EQ(QString("census"), runs->Cell(1, 1));
  EXPECT_EQ(QString("SGM8"), runs->Cell(1, 3));
  EXPECT_EQ(first, page.Map->MapImage->Picture());
}

TEST(Methods, LiveModeBuildsOnceTheChangesPause) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);

  clickCentre(page.Options->LiveCheck);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Map->RunsGrid->RowCount() == 1; }, kOutcomeMilliseconds));
  // Two digits, typed one after the other: one build once the typing pauses, not one per key.
  typeValue(page.Options->MaxDisparityBox, 19);

  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Map->RunsGrid->RowCount() == 2; }, kOutcomeMilliseconds));
  // A surplus build would end after the second row appears, so the count is read again a second
  // later.
  QTest::qWait(1000);
  EXPECT_EQ(2, page.Map->RunsGrid->RowCount());
  // A build started after the first digit would have the range 0..1 here.
  EXPECT_EQ(QString("0..19"), page.Map->RunsGrid->Cell(1, 6));
}

}  // namespace
}  // namespace stereoprobe::gui
