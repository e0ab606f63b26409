// What the map refuses, and how a failure of its worker ends: through the real window, except
// the worker's failure, which only a job given failing work can bring about.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/worker_job.h"
#include "engine/pair_view.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

constexpr int kOutcomeMilliseconds = 60000;

// The pair holds one shared size; a map over a 64 x 48 and a 60 x 48 frame would read the
// smaller one beyond its edge. The build is refused, naming both sizes, and nothing starts.
TEST(MapRefusals, ABuildOverFramesOfTwoSizesIsRefusedNamingBoth) {
  StudyWindow study;
  const samples::StereoImages narrow = dots(60, 48);
  loadThroughDialog(*study.form, Side::Right, QString::fromStdString(study.dir.writeBmp("narrow.bmp", narrow.right)));
  TDisparityPage& page = showDisparityPage(*study.form);
  ErrorBox box;

  clickCentre(page.Map->BuildButton);

  ASSERT_TRUE(box.answered());
  EXPECT_EQ(QString("Карта строится только по кадрам одного размера: левый 64 x 48, правый 60 x 48"), box.text());
  EXPECT_FALSE(page.Map->CancelButton->isEnabled());
  EXPECT_EQ(QString("Карта не построена"), page.Map->MapStateLabel->Caption());
  EXPECT_TRUE(page.Map->MapImage->Picture().isNull());
}

// round(d * 256) in 16 bits ends at 255.996 pixels: a map whose range reaches beyond is not
// saved in that form (it used to be written with every such estimate clamped to 65535).
TEST(MapRefusals, SavingTheKittiFormOfARangeBeyond255IsRefusedNamingTheLimit) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 300);
  ASSERT_TRUE(buildMap(page));
  const QString path = QString::fromStdString(study.dir.path("map16.png"));
  ErrorBox box;
  FileChoice choice(path, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr) dialog->selectNameFilter(dialog->nameFilters().value(1));
  });

  clickCentre(page.Map->SaveButton);

  ASSERT_TRUE(box.answered());
  EXPECT_EQ(QString("16-битный PNG, как в KITTI, хранит диспаратности до 255.99, а диапазон карты доходит до 300"),
            box.text());
  EXPECT_FALSE(QFileInfo::exists(path));
}

// The map's winners are those of the frames it was built from: after a new frame, a click on
// the old map aims nothing and says why.
TEST(MapRefusals, AClickOnAMapBuiltFromOtherFramesAimsNothing) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  ASSERT_TRUE(buildMap(page));
  const samples::StereoImages other = dots(kFixtureWidth, kFixtureHeight);
  showFirstPage(*study.form);
  loadThroughDialog(*study.form, Side::Right, QString::fromStdString(study.dir.writeBmp("other.bmp", other.left)));
  showDisparityPage(*study.form);
  const FramePoint leftBefore = study.aimOf(Side::Left);
  const FramePoint rightBefore = study.aimOf(Side::Right);
  const QPoint at = mapPointOf(*study.form, kInSquare);

  moveOver(page.Map->MapImage, at);
  clickOn(page.Map->MapImage, at);

  EXPECT_EQ(leftBefore.x, study.aimOf(Side::Left).x);
  EXPECT_EQ(leftBefore.y, study.aimOf(Side::Left).y);
  EXPECT_EQ(rightBefore.x, study.aimOf(Side::Right).x);
  EXPECT_EQ(rightBefore.y, study.aimOf(Side::Right).y);
  EXPECT_EQ(QString("Кадры сменились после построения: постройте карту заново, чтобы прицелиться по ней"),
            page.Map->MapStateLabel->Caption());
}

// The row slice's grey scale spans the cells whose windows lie inside the frame: the dearest
// of them is white and the cheapest black, and the border cells, whose cost is mostly the
// edge's 768 per pixel, are drawn in one colour that is no grey.
TEST(MapRefusals, TheRowSlicesGreyScaleSpansTheCellsInsideTheFrame) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  replaceRadiusText(*study.form, "4");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 15);

  const QImage grid = page.Row->SliceView->Grid();

  ASSERT_EQ(QSize(kFixtureWidth, 16), grid.size());
  struct Cell {
    int32_t x, d, cost;
  };
  std::optional<Cell> dearest, cheapest;
  for (int32_t d = 0; d <= 15; ++d) {
    for (int32_t x = 5 + d; x <= kFixtureWidth - 4; ++x) {
      const Cell cell{x, d, study.expected.cost({x, kInSquare.y}, d, 4)};
      if (!dearest || cell.cost > dearest->cost) dearest = cell;
      if (!cheapest || cell.cost < cheapest->cost) cheapest = cell;
    }
  }
  const auto pixel = [&](int32_t x, int32_t d) { return grid.pixel(x - 1, 15 - d); };
  EXPECT_EQ(qRgb(255, 255, 255), pixel(dearest->x, dearest->d));
  EXPECT_EQ(qRgb(0, 0, 0), pixel(cheapest->x, cheapest->d));
  const QRgb border = pixel(1, 0);
  EXPECT_EQ(border, pixel(kFixtureWidth, 15));
  EXPECT_FALSE(qRed(border) == qGreen(border) && qGreen(border) == qBlue(border));
}

// Nothing may escape a worker: a failure there ends its job with a reason instead of reaching
// the window's thread outside every handler (which ended the program).
TEST(WorkerJobFailure, AFailureOnTheWorkerEndsTheJobWithItsReason) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString reason;
  } const kCases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "не хватило памяти"},
      {"an exception", [] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QObject owner;
    std::optional<app::WorkerJob<int>::Outcome> outcome;
    app::WorkerJob<int> job(&owner, [&](app::WorkerJob<int>::Outcome done) { outcome = std::move(done); });

    job.start([&c](const std::atomic<bool>&, std::atomic<double>&) -> int {
      c.fail();
      return 1;
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, kOutcomeMilliseconds));
    EXPECT_EQ(c.reason, outcome->failure);
    EXPECT_FALSE(outcome->result.has_value());
  }
}

// A cancelled job's outcome is dropped, and the next one's arrives.
TEST(WorkerJobFailure, OnlyTheLatestComputationsOutcomeArrives) {
  QObject owner;
  std::vector<int> arrived;
  app::WorkerJob<int> job(&owner, [&](app::WorkerJob<int>::Outcome done) { arrived.push_back(*done.result); });
  std::atomic<bool> release{false};

  job.start([&release](const std::atomic<bool>& stop, std::atomic<double>&) {
    while (!release.load() && !stop.load()) std::this_thread::yield();
    return 1;
  });
  job.start([](const std::atomic<bool>&, std::atomic<double>&) { return 2; });
  release = true;

  ASSERT_TRUE(QTest::qWaitFor([&] { return !job.running(); }, kOutcomeMilliseconds));
  job.waitForWorkers();
  QCoreApplication::processEvents();
  EXPECT_EQ(std::vector<int>{2}, arrived);
}

}  // namespace
}  // namespace stereoprobe::gui
