// Ground truth on the page "Диспаратность": loaded through its button, scored as the
// command-line tool scores the same files, marked on the curve, the slice and the readout, and
// refused with an error box that changes nothing.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "io/ground_truth.h"
#include "io/map_files.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tests/support/run_process.h"
#include "tools/samples/scene.h"

namespace stereoprobe::gui {
namespace {

// 128 x 96 of the generator's scene: disparities up to 16, occlusions, texture-less parts.
constexpr int32_t kSceneWidth = 128;
constexpr int32_t kSceneHeight = 96;
// Frame points count from 1, so each lookup below subtracts 1 from both coordinates: {30, 80} is
// element (80 - 1) * 128 + 30 - 1 = 10141 of a row-major map. The truth must be known at this
// point, which the first test asserts before it looks for the mark on the curve.
constexpr FramePoint kOnTheWall{30, 80};

samples::StereoScene scene() {
  samples::SceneLayout layout;
  layout.width = kSceneWidth;
  layout.height = kSceneHeight;
  return samples::stereoScene(layout);
}

// Returns the path of the written file. The size goes into the PFM separately from the values, so
// a caller passes width * height of them.
std::string writeTruth(const testing::TempDir& dir, const std::string& name, const std::vector<float>& truth,
                       int32_t width, int32_t height) {
  return dir.write(name, io::encodePfm(truth, width, height));
}

// The choice has to exist before the click: the button opens a modal dialog, and the click does
// not return until something has answered it.
void loadTruth(TDisparityPage& page, const std::string& path) {
  FileChoice choice(QString::fromStdString(path));
  clickCentre(page.Map->TruthButton);
}

// The window's metrics as the command-line tool computes them from the same files.
QString toolMetrics(const StudyWindow& study, const std::string& truth, const char* holes,
                    const QString& holesLine) {
  // The tool reads the very frames the window was given. Its radius has to stay equal to the one
  // typed into the window and to the one in MatchParams below, or the scores compared would belong
  // to different maps.
  const testing::ProcessResult run = testing::runProcess(
      STEREOPROBE_DISPARITY_EXE, {study.dir.path("left.bmp"), study.dir.path("right.bmp"),
                                  "--radius", "2", "--gt", truth, "--holes", holes, "--json"});
  // An ASSERT cannot be used in a function that returns a value. After a failed run the output
  // parses to an empty object, each score reads as 0, and the comparison in the caller fails too,
  // with the tool's own error text shown here.
  EXPECT_EQ(0, run.exitCode) << run.err;
  const QJsonObject scores = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const auto percent = [&](const char* key) {
    return QString::asprintf("%.2f %%", scores.value(key).toDouble());
  };
  const auto pixels = [&](const char* key) {
    return QString::asprintf("%.2f px", scores.value(key).toDouble());
  };
  // One string in the order and wording of the window's caption, so a missing, extra or reordered
  // line fails as surely as a wrong number. The last line comes from the caller, since it is the
  // window's phrase for the holes mode and not a score.
  return QStringList{"bad 0.5: " + percent("bad_0.5"), "bad 1.0: " + percent("bad_1"),
                     "bad 2.0: " + percent("bad_2"),   "bad 4.0: " + percent("bad_4"),
                     "avgerr: " + pixels("avgerr"),    "rms: " + pixels("rms"),
                     "density: " + percent("density"), "d1: " + percent("d1"),
                     "known: " + QString::number(scores.value("known_pixels").toInteger()) + " px",
                     holesLine}
      .join('\n');
}

TEST(GroundTruth, LoadsAndItsScoresAreTheCommandLineToolsForEachWayOfCountingHoles) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string truth = writeTruth(study.dir, "gt.pfm", pair.groundTruth, kSceneWidth, kSceneHeight);
  study.aim(Side::Left, kOnTheWall);
  replaceRadiusText(*study.form, "2");
  TDisparityPage& page = showDisparityPage(*study.form);
  // The map is built before the truth is loaded, so the scores have to appear on loading, without
  // a second build.
  ASSERT_TRUE(buildMap(page));

  loadTruth(page, truth);

  // The rows follow the order of the entries in HolesBox: each pass ends with a Down key that
  // selects the next one. The first row is therefore the mode the page starts in, and a reordered
  // list needs the rows reordered with it.
  struct Case {
    const char* holes;
    QString line;
  } const kCases[] = {
      {"bad", "holes: counted as bad"},
      {"exclude", "holes: not counted"},
      {"fill", "holes: filled along the row"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.holes);
    EXPECT_EQ(toolMetrics(study, truth, c.holes, c.line), page.Map->Metrics->Caption());
    page.Map->HolesBox->setFocus();
    QTest::keyClick(page.Map->HolesBox, Qt::Key_Down);
  }
  // The expected readout comes from the engine run directly on the same pair with radius 2, so
  // only the truth fields depend on the loaded file.
  engine::MatchParams params;
  params.radius = 2;
  const engine::DisparityResult map = engineMap(study.expected, params);
  const size_t k = static_cast<size_t>(kOnTheWall.y - 1) * kSceneWidth + kOnTheWall.x - 1;
  moveOver(page.Map->MapImage, mapPointOf(*study.form, kOnTheWall));
  // The error is the distance between the estimate and the truth, without a sign: an estimate of 6
  // against a truth of 5.25 reads "d 6", "gt 5.25" and "err 0.75".
  EXPECT_EQ(QString::asprintf("X %d  Y %d  d %.0f  C %d  ratio %.2f  gt %.2f  err %.2f", kOnTheWall.x,
                              kOnTheWall.y, map.disparity[k], map.winnerCost[k], map.peakRatio[k],
                              pair.groundTruth[k], std::fabs(map.disparity[k] - pair.groundTruth[k])),
            page.Map->MapReadout->Caption());
  const float atAim = pair.groundTruth[static_cast<size_t>(kOnTheWall.y - 1) * kSceneWidth + kOnTheWall.x - 1];
  // An unknown truth is not finite, and a NaN equals nothing, so the search for the mark would
  // fail without telling why.
  ASSERT_TRUE(std::isfinite(atAim));
  const std::vector<TChartMark>& marks = page.Row->CurveChart->Marks();
  // Compared exactly: the mark stands at the truth's own fractional value, not at the nearest
  // whole disparity.
  EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
                          [&](const TChartMark& m) { return m.Caption == "gt" && m.X == atAim; }));
  // The truth is the first of the two paths. Its expected values are the aimed row, elements 79 *
  // 128 = 10112 up to, but not including, 10240.
  ASSERT_EQ(size_t{2}, page.Row->SliceView->Paths().size());
  const auto row = pair.groundTruth.begin() + (kOnTheWall.y - 1) * kSceneWidth;
  const std::vector<float> truthRow(row, row + kSceneWidth);
  const std::vector<float>& drawn = page.Row->SliceView->Paths()[0].Rows;
  for (int32_t x = 0; x < kSceneWidth; ++x) {
    SCOPED_TRACE(x);
    // Where the truth is unknown both sides hold NaN, which does not equal itself, so a plain
    // comparison would fail on matching gaps.
    EXPECT_TRUE(drawn[x] == truthRow[x] || (std::isnan(drawn[x]) && std::isnan(truthRow[x])));
  }
}

// Refused, the file leaves the loaded truth, its scores and every control as they were.
TEST(GroundTruth, ARefusedFileShowsAnErrorBoxAndChangesNothing) {
  const samples::StereoScene pair = scene();
  StudyWindow study({pair.left, pair.right});
  const std::string good = writeTruth(study.dir, "gt.pfm", pair.groundTruth, kSceneWidth, kSceneHeight);
  TDisparityPage& page = showDisparityPage(*study.form);
  ASSERT_TRUE(buildMap(page));
  // A good truth goes in first, so that there are scores and marks for a refused file to disturb.
  loadTruth(page, good);
  // The files are written while the table is being filled. "notes.pfm" has the right extension but
  // not the content, and "cut.pfm" announces 128 x 96 floats, 49152 bytes, and then holds two.
  struct Case {
    const char* name;
    std::string path;
    const char* reason;  // %1: the file as chosen
  } const kCases[] = {
      {"wrong size", writeTruth(study.dir, "small.pfm", std::vector<float>(64 * 48, 1.0f), 64, 48),
       "Истинная карта в файле «%1» размером 64 x 48, а кадры 128 x 96"},
      {"not a truth", study.dir.write("notes.pfm", {'h', 'e', 'l', 'l', 'o'}),
       "Файл «%1» — не истинная карта: нужен PFM или PNG"},
      {"cut short", study.dir.write("cut.pfm", {'P', 'f', '\n', '1', '2', '8', ' ', '9', '6', '\n', '-', '1', '\n', 0, 0}),
       "Файл «%1» повреждён или обрезан: истинную карту не удаётся прочитать"},
      {"missing", study.dir.path("missing.pfm"), "Не удаётся открыть «%1»: файл не найден"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto before = placesAndTexts(*study.form);
    const QString metrics = page.Map->Metrics->Caption();
    // Qt gives a picture a new key when it is replaced or its pixels are modified, so an equal key
    // shows that the map was not even redrawn.
    const qint64 picture = page.Map->MapImage->Picture().cacheKey();
    const size_t marks = page.Row->CurveChart->Marks().size();
    // Has to be waiting before the load, which would otherwise stay blocked in the modal box. A
    // fresh one per case keeps an earlier answer from counting for a later file.
    ErrorBox box;

    loadTruth(page, c.path);

    ASSERT_TRUE(box.answered());
    EXPECT_EQ(QMessageBox::Critical, box.icon());
    EXPECT_EQ(QString::fromUtf8(c.reason).arg(QString::fromStdString(c.path)), box.text());
    // An empty list means that no control moved or changed its text.
    EXPECT_EQ(std::vector<QString>{}, changedBetween(before, placesAndTexts(*study.form)));
    EXPECT_EQ(metrics, page.Map->Metrics->Caption());
    EXPECT_EQ(picture, page.Map->MapImage->Picture().cacheKey());
    EXPECT_EQ(marks, page.Row->CurveChart->Marks().size());
  }
}

}  // namespace
}  // namespace stereoprobe::gui
