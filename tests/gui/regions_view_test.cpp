// Why the map is wrong, in the window: the causes picture with its legend and readout, the
// regions table, the runs table's regions columns and the sparsification plot, each the
// command-line tool's figures for the same files, and each following the shown run and the
// truth in force.

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "engine/names.h"
#include "io/map_files.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tests/support/run_process.h"
#include "tools/samples/scene.h"

namespace stereoprobe::gui {
namespace {

// 128 x 96 of the generator's scene: occlusions, texture-less parts and depth edges, so that
// every region has pixels and the plain rule errs for several causes.
constexpr int32_t kWidth = 128;
// The scene's height also turns a picture row into a frame Y: the pictures count rows from the top
// starting at 0, the frames count Y from the bottom starting at 1, so row 0 is Y 96 and row 95 is
// Y 1.
constexpr int32_t kHeight = 96;
// Positions in the page's combo boxes, counted from 0: this one and the next belong to MapKindBox,
// the third to TableKindBox. An item inserted before one of them shifts it, and the tests would
// then choose another view.
constexpr int kCausesItem = 4;
constexpr int kSparsificationItem = 5;
constexpr int kRegionsTableItem = 1;
// The tests reach the four columns, 12 to 15, as offsets from this number, so a column put in
// before them changes this constant alone.
constexpr int kFirstRegionColumn = 12;  // of the runs table: occluded, textureless, discontinuity, AUC ratio
// The longest wait for figures that arrive after a click has returned. qWaitFor goes on as soon as
// its condition holds, so the full minute is spent only when a test fails.
constexpr int kOutcomeMilliseconds = 60000;

// Only the size is set; the rest of the layout keeps its defaults. Frames and truth are taken from
// one returned scene, so they fit each other pixel for pixel.
samples::StereoScene scene() {
  samples::SceneLayout layout;
  layout.width = kWidth;
  layout.height = kHeight;
  return samples::stereoScene(layout);
}

// The truth has to hold one value for each pixel, 128 x 96 = 12288, because the size is written
// from the constants and not taken from the vector.
std::string writeTruth(const testing::TempDir& dir, const std::string& name, const std::vector<float>& truth) {
  return dir.write(name, io::encodePfm(truth, kWidth, kHeight));
}

// The answer to the file dialog must be ready before the click that opens the dialog, so the
// choice is made first and lives until the click has returned.
void loadTruth(TDisparityPage& page, const std::string& path) {
  FileChoice choice(QString::fromStdString(path));
  clickCentre(page.Map->TruthButton);
}

// The tool's JSON for the window's pair and method, with the regions.
QJsonObject toolRegions(const StudyWindow& study, const std::string& truth, std::vector<std::string> method,
                        std::vector<std::string> more = {}) {
  // The tool reads the same two frames and the same truth file as the window, so a difference in
  // the figures cannot come from the input. Options left out of the call stay at the tool's
  // defaults, which have to match the window's.
  std::vector<std::string> arguments{study.dir.path("left.bmp"), study.dir.path("right.bmp"), "--gt", truth,
                                     "--regions", "--json"};
  arguments.insert(arguments.end(), method.begin(), method.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  const testing::ProcessResult run = testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
  // gtest's ASSERT macros cannot be used in a function that returns a value, so a failed run is
  // recorded with the tool's error text and the function goes on. Output that does not parse then
  // gives an empty object.
  EXPECT_EQ(0, run.exitCode) << run.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// Two decimals as the window shows a percent; nothing for null.
QString percentCell(const QJsonValue& value) {
  // 7.126 becomes "7.13", with a point in every locale. Only a JSON null gives an empty cell: a
  // missing key is undefined, not null, and would read as "0.00".
  return value.isNull() ? QString() : QString::asprintf("%.2f", value.toDouble());
}

// Looks the text up as the application's translation does, so the expected captions follow the
// installed language; with no translation the source text comes back.
QString caption(const char* text) { return QCoreApplication::translate(engine::names::kCaptionContext, text); }

// The plot's lines of one run, ratio, cost and curvature, as the tool's curves.
void expectCurves(const TLinePlot& plot, size_t firstLine, const QJsonObject& tool) {
  // A fatal failure ends this helper only, and the calling test goes on. The count is checked
  // first because three lines are read from firstLine on: with firstLine 3 the plot needs at least
  // 6.
  ASSERT_GE(plot.Lines().size(), firstLine + 3);
  const QJsonObject curves = tool.value("sparsification").toObject();
  // The order of the names table is taken as the order of the lines, and each entry's word is also
  // the key of its curve in the tool's JSON.
  for (size_t c = 0; c < 3; ++c) {
    const auto& confidence = engine::names::confidences()[c];
    SCOPED_TRACE(confidence.word);
    const QJsonArray expected = curves.value(confidence.word).toObject().value("curve").toArray();
    const std::vector<QPointF>& points = plot.Lines()[firstLine + c].Points;
    ASSERT_EQ(size_t(expected.size()), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      // X is a density in percent, in steps of 5 with no point at 0: the first point lies at 5,
      // the second at 10.
      EXPECT_EQ(5.0 * double(i + 1), points[i].x());
      // The tool writes null where a density has no figure, and the plot holds a value that is not
      // finite there. It needs a check of its own, since a NaN equals nothing, itself included.
      if (expected[qsizetype(i)].isNull()) {
        EXPECT_FALSE(std::isfinite(points[i].y()));
      } else {
        // Compared with no tolerance: the number read back from the JSON must be the very double
        // that the plot draws.
        EXPECT_EQ(expected[qsizetype(i)].toDouble(), points[i].y());
      }
    }
  }
}

// Whether the plot's first line is the tool's ratio curve (to wait for a count to arrive).
bool showsRatioCurve(const TLinePlot& plot, const QJsonObject& tool) {
  // This is polled while the curves may still be missing or old, so it answers false where
  // expectCurves would record a failure. The empty check has to precede front().
  if (plot.Lines().empty()) return false;
  const QJsonArray curve =
      tool.value("sparsification").toObject().value("ratio").toObject().value("curve").toArray();
  const std::vector<QPointF>& points = plot.Lines().front().Points;
  if (points.size() != size_t(curve.size())) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    // Null points are passed over here, since this only decides when to stop waiting; expectCurves
    // checks them afterwards.
    if (!curve[qsizetype(i)].isNull() && curve[qsizetype(i)].toDouble() != points[i].y()) return false;
  }
  return true;
}

TEST(Regions, TheCausesViewIsTheToolsPictureWithItsCountsAndAClickOnABadPixelAimsBothFrames) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string truth = writeTruth(study.dir, "gt.pfm", pair.groundTruth);
  replaceRadiusText(*study.form, "2");
  TDisparityPage& page = showDisparityPage(*study.form);
  loadTruth(page, truth);
  chooseItem(page.Map->MapKindBox, kCausesItem);
  ASSERT_TRUE(buildMap(page));
  // The map being built does not mean that the causes are counted: the legend gets its five rows
  // later, and the checks below read them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Map->CauseLegend->RowCount() == 5; }, kOutcomeMilliseconds));
  const std::string picturePath = study.dir.path("causes.png");
  // This run also writes causes.png, so it has to come before the picture is read.
  const QJsonObject tool = toolRegions(study, truth, {"--radius", "2"}, {"--cause-image", picturePath});

  EXPECT_TRUE(page.Map->CauseLegend->isVisible());
  EXPECT_FALSE(page.Map->Legend->isVisible());
  // QImage's comparison tells images of different formats apart even when they look the same, so
  // both are brought to RGB32. The pixel search below relies on it too: such a pixel compares
  // directly with qRgb.
  const QImage toolPicture = QImage(QString::fromStdString(picturePath)).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(toolPicture, page.Map->MapImage->Picture().convertToFormat(QImage::Format_RGB32));
  const QJsonObject causes = tool.value("causes").toObject();
  for (int row = 0; row < 5; ++row) {
    const auto& cause = engine::names::causes()[size_t(row)];
    SCOPED_TRACE(cause.key);
    const engine::Rgb8 colour = engine::causeColour(cause.cause, 0);
    EXPECT_EQ(caption(cause.caption), page.Map->CauseLegend->Cell(row, 0));
    EXPECT_EQ(QString::number(causes.value(cause.key).toInteger()), page.Map->CauseLegend->Cell(row, 1));
    // The colour swatch is not part of the cell's text; the model gives it as the decoration of
    // the first column.
    EXPECT_EQ(QColor(colour.red, colour.green, colour.blue),
              page.Map->CauseLegend->model()->index(row, 0).data(Qt::DecorationRole).value<QColor>());
  }

  // The first occluded pixel of the tool's picture, from the top row: Y counts from the bottom.
  const engine::Rgb8 occluded = engine::causeColour(engine::Cause::Occluded, 0);
  // Both loops stop once this is set, so it keeps the first match and is not overwritten by later
  // ones.
  std::optional<FramePoint> bad;
  for (int row = 0; row < kHeight && !bad; ++row) {
    for (int column = 0; column < kWidth && !bad; ++column) {
      if (toolPicture.pixel(column, row) == qRgb(occluded.red, occluded.green, occluded.blue)) {
        // Column 10 of row 20 becomes X 11, Y 76.
        bad = FramePoint{column + 1, kHeight - row};
      }
    }
  }
  ASSERT_TRUE(bad.has_value());
  moveOver(page.Map->MapImage, mapPointOf(*study.form, *bad));
  EXPECT_TRUE(page.Map->MapReadout->Caption().endsWith("  причина: окклюзия")) << page.Map->MapReadout->Caption().toStdString();

  clickOn(page.Map->MapImage, mapPointOf(*study.form, *bad));

  // The winners are counted afresh by the engine, with the radius typed above and the range's
  // upper end the window opens with, 63.
  const engine::DisparityResult map = engineMap(study.expected, {.radius = 2, .maxDisparity = 63});
  // The map's rows are stored from the bottom one up, so X 11, Y 76 is element 75 x 128 + 10 =
  // 9610.
  const int32_t winner = map.winner[size_t(bad->y - 1) * kWidth + size_t(bad->x - 1)];
  EXPECT_EQ(*bad, study.aimOf(Side::Left));
  // The right frame is aimed at the match the map chose, not at the true one: a winner of 7 at X
  // 11 gives X 4 in the same row.
  EXPECT_EQ((FramePoint{bad->x - winner, bad->y}), study.aimOf(Side::Right));
}

TEST(Regions, TheRegionsTableIsTheToolsAndCopiesAsTheOtherTables) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string truth = writeTruth(study.dir, "gt.pfm", pair.groundTruth);
  replaceRadiusText(*study.form, "2");
  TDisparityPage& page = showDisparityPage(*study.form);
  // The map comes before the truth here, the other way round from the causes test, so the regions
  // have to be counted when the truth arrives.
  ASSERT_TRUE(buildMap(page));
  loadTruth(page, truth);
  chooseItem(page.Map->TableKindBox, kRegionsTableItem);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Map->RegionsGrid->RowCount() == 5; }, kOutcomeMilliseconds));
  const QJsonObject regions = toolRegions(study, truth, {"--radius", "2"}).value("regions").toObject();

  EXPECT_TRUE(page.Map->RegionsGrid->isVisible());
  EXPECT_FALSE(page.Map->RunsGrid->isVisible());
  QStringList expected{"область\tпикс.\tbad 2.0, %"};
  for (int row = 0; row < 5; ++row) {
    const auto& region = engine::names::regions()[size_t(row)];
    SCOPED_TRACE(region.key);
    const QJsonObject counts = regions.value(region.key).toObject();
    // A region without pixels would leave its row with no share of bad pixels worth comparing, so
    // the scene must fill all five.
    ASSERT_GT(counts.value("pixels").toInteger(), 0);
    expected << caption(region.caption) + "\t" + QString::number(counts.value("pixels").toInteger()) + "\t" +
                    percentCell(counts.value("bad_2"));
  }
  // Emptied first, so that text left by an earlier copy cannot satisfy the check below.
  QApplication::clipboard()->clear();
  clickOn(page.Map->RegionsGrid->viewport(), page.Map->RegionsGrid->CellRect(0, 0).center());
  QTest::keyClick(page.Map->RegionsGrid, Qt::Key_C, Qt::ControlModifier);
  // One selected cell still copies the whole table: the heading and five rows, each line ended by
  // a newline, the last one too.
  EXPECT_EQ(expected.join('\n') + '\n', QApplication::clipboard()->text());
}

TEST(Regions, TheRunsTableGivesEachRunsBadPixelsByRegionAndItsRatioArea) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string truth = writeTruth(study.dir, "gt.pfm", pair.groundTruth);
  replaceRadiusText(*study.form, "2");
  TDisparityPage& page = showDisparityPage(*study.form);
  loadTruth(page, truth);
  ASSERT_TRUE(buildMap(page));
  // Items 1 and 2 have to name the same method as the census and sgm8 arguments given to the tool
  // for the second run.
  page.Options->CostBox->SetItemIndex(1);
  page.Options->AggregationBox->SetItemIndex(2);
  ASSERT_TRUE(buildMap(page));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Map->RunsGrid->Cell(1, kFirstRegionColumn + 3).isEmpty(); },
                              kOutcomeMilliseconds));
  const QJsonObject tools[] = {toolRegions(study, truth, {"--radius", "2"}),
                               toolRegions(study, truth, {"--radius", "2", "--cost", "census", "--aggregation", "sgm8"})};

  const char* regions[] = {"occluded", "textureless", "discontinuity"};
  for (int column = 0; column < 3; ++column) {
    // The first two entries of the regions table have no column here, so column 0 takes its
    // caption from entry 2.
    EXPECT_EQ("bad 2.0 " + caption(engine::names::regions()[size_t(column) + 2].caption),
              page.Map->RunsGrid->Header(kFirstRegionColumn + column));
  }
  EXPECT_EQ(QString("AUC ratio"), page.Map->RunsGrid->Header(kFirstRegionColumn + 3));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const QJsonObject& tool = tools[row];
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(percentCell(tool.value("regions").toObject().value(regions[column]).toObject().value("bad_2")),
                page.Map->RunsGrid->Cell(row, kFirstRegionColumn + column));
    }
    EXPECT_EQ(percentCell(tool.value("sparsification").toObject().value("ratio").toObject().value("auc")),
              page.Map->RunsGrid->Cell(row, kFirstRegionColumn + 3));
  }
  // Two methods that err differently: a table that repeated one run's figures would not tell them apart.
  EXPECT_NE(page.Map->RunsGrid->Cell(0, kFirstRegionColumn + 1), page.Map->RunsGrid->Cell(1, kFirstRegionColumn + 1));
}

TEST(Regions, ThePlotFollowsTheRunShownThePickedRunsAndANewTruth) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string truth = writeTruth(study.dir, "gt.pfm", pair.groundTruth);
  std::vector<float> nearer = pair.groundTruth;
  // Moving the truth by one pixel keeps its size but changes the errors, so curves left over from
  // the first truth can be told from recounted ones.
  for (float& d : nearer) d += 1;
  const std::string otherTruth = writeTruth(study.dir, "nearer.pfm", nearer);
  replaceRadiusText(*study.form, "2");
  TDisparityPage& page = showDisparityPage(*study.form);
  chooseItem(page.Map->MapKindBox, kSparsificationItem);
  ASSERT_TRUE(buildMap(page));
  const TLinePlot& plot = *page.Map->SparsificationPlot;
  EXPECT_TRUE(plot.isVisible());
  EXPECT_FALSE(page.Map->MapBox->isVisible());
  // Without a truth there is nothing to count errors against, so the plot stays empty though the
  // map is built.
  EXPECT_TRUE(plot.Lines().empty());

  // A truth after the map: its curves are counted then.
  loadTruth(page, truth);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plot.Lines().empty(); }, kOutcomeMilliseconds));
  const QJsonObject first = toolRegions(study, truth, {"--radius", "2"});
  // Three curves of the shown run and one dashed line, which stays last and is not compared with
  // the tool.
  ASSERT_EQ(size_t(4), plot.Lines().size());
  expectCurves(plot, 0, first);
  EXPECT_EQ(Qt::DashLine, plot.Lines().back().Style);

  replaceRadiusText(*study.form, "4");
  showDisparityPage(*study.form);
  ASSERT_TRUE(buildMap(page));
  const QJsonObject second = toolRegions(study, truth, {"--radius", "4"});
  // The run just built becomes the shown one, so its curves take the first three places.
  expectCurves(plot, 0, second);

  clickOn(page.Map->RunsGrid->viewport(), page.Map->RunsGrid->CellRect(0, 0).center());
  // The space after the number keeps a map numbered 10 or above from matching.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.Map->MapStateLabel->Caption().startsWith("Карта 1 "); }));
  expectCurves(plot, 0, first);

  // Ctrl+click picks the other run: its curves join in its colour, the shown run stays.
  QTest::mouseClick(page.Map->RunsGrid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    page.Map->RunsGrid->CellRect(1, 0).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot.Lines().size() == 7; }));
  expectCurves(plot, 0, first);
  expectCurves(plot, 3, second);
  EXPECT_NE(plot.Lines()[0].Colour, plot.Lines()[3].Colour);
  EXPECT_TRUE(page.Map->MapStateLabel->Caption().startsWith("Карта 1 "));

  QApplication::clipboard()->clear();
  chooseInContextMenu(page.Map->SparsificationPlot, "Копировать");
  ASSERT_NE(nullptr, QApplication::clipboard()->mimeData());
  EXPECT_EQ(plot.TabSeparated(), QApplication::clipboard()->mimeData()->text());
  EXPECT_TRUE(plot.TabSeparated().startsWith("плотность, %\tпрогон 1 ratio\t")) << plot.TabSeparated().toStdString();

  // Another truth: the curves are counted against it, the picked run's too.
  loadTruth(page, otherTruth);
  const QJsonObject moved = toolRegions(study, otherTruth, {"--radius", "2"});
  // The plot already has seven lines, so their number alone would end the wait at once with the
  // old curves; the ratio curve shows that the new ones have come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot.Lines().size() == 7 && showsRatioCurve(plot, moved); },
                              kOutcomeMilliseconds));
  expectCurves(plot, 0, moved);
  expectCurves(plot, 3, toolRegions(study, otherTruth, {"--radius", "4"}));
  // Confirms that the two truths really give different figures, without which the checks above
  // could pass on stale curves.
  EXPECT_NE(first.value("sparsification").toObject().value("cost").toObject().value("auc"),
            moved.value("sparsification").toObject().value("cost").toObject().value("auc"));
}

}  // namespace
}  // namespace stereoprobe::gui
