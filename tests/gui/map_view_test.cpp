// The map's view: a new map opens whole in its box, "вписать" brings it back so after zooming,
// and Ctrl with the wheel zooms about the point under the pointer.

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

// Takes a point of the visible box, not of the picture, and converts it with the current zoom and
// scroll. The cut at "  d " keeps only the coordinates.
QString readoutAt(TDisparityPage& page, QPoint inBox) {
  QWidget* viewport = page.Map->MapBox->viewport();
  moveOver(page.Map->MapImage, page.Map->MapImage->mapFrom(viewport, inBox));
  return page.Map->MapReadout->Caption().section("  d ", 0, 0);  // "X 31  Y 20"
}

// One notch of a wheel is 120 units of angle, and a positive count zooms in. sendEvent delivers at
// once, so the new zoom is in place on return.
void wheel(QWidget* viewport, QPoint at, int steps) {
  QWheelEvent event(at, viewport->mapToGlobal(at), {}, {0, 120 * steps}, Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &event);
}

TEST(MapView, ANewMapFillsItsBoxOnOneSideAndFitBringsItBack) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);

  ASSERT_TRUE(buildMap(page));

  const QSize box = page.Map->MapBox->contentsRect().size();
  const QSize fitted = page.Map->MapImage->size();
  // The picture keeps its proportions, so one side may fall short: a 64 x 48 map in a 640 x 240
  // box would become 320 x 240. The two limits below make sure the other side does not overflow.
  EXPECT_TRUE(fitted.width() == box.width() || fitted.height() == box.height());
  EXPECT_LE(fitted.width(), box.width());
  EXPECT_LE(fitted.height(), box.height());
  clickCentre(page.Map->ZoomInButton);
  clickCentre(page.Map->ZoomInButton);
  // Without a real change of size here, the check after the fit button would prove nothing.
  EXPECT_GT(page.Map->MapImage->width(), fitted.width());
  clickCentre(page.Map->FitButton);
  EXPECT_EQ(fitted, page.Map->MapImage->size());
}

TEST(MapView, CtrlAndTheWheelZoomAboutThePointUnderThePointer) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  ASSERT_TRUE(buildMap(page));
  QWidget* viewport = page.Map->MapBox->viewport();
  const QPoint at(150, 100);
  const QString before = readoutAt(page, at);
  const int width = page.Map->MapImage->width();

  wheel(viewport, at, +1);
  const QString zoomedIn = readoutAt(page, at);
  // The second step starts from a view that is already zoomed and scrolled, where a rounding error
  // from the first would add up.
  wheel(viewport, at, +1);
  const QString twice = readoutAt(page, at);

  EXPECT_GT(page.Map->MapImage->width(), width);
  // The view had to scroll to hold the point: zooming about the corner would leave the position at
  // 0.
  EXPECT_GT(page.Map->MapBox->HorzScrollBar()->Position(), 0);
  EXPECT_EQ(before, zoomedIn);
  EXPECT_EQ(before, twice);
}

}  // namespace
}  // namespace stereoprobe::gui
