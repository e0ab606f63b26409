// The page "Диспаратность" in the window: where it stands, what a screen reader calls its
// controls, and how it grows with the window while the first page keeps its layout.

#include <QTest>
#include <gtest/gtest.h>

#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

TEST(DisparityPage, FollowsTheFirstPageInAWindowThatOpensAtItsSizeAndMayGrow) {
  const auto form = showWindow();

  EXPECT_EQ(QSize(1016, 559), form->size());
  EXPECT_EQ(QSize(1016, 559), form->minimumSize());
  EXPECT_GT(form->maximumWidth(), 1016);
  EXPECT_GT(form->maximumHeight(), 559);
  ASSERT_EQ(2, form->PageControl1->count());
  EXPECT_EQ(QString("Стереопара"), form->PageControl1->tabText(0));
  EXPECT_EQ(QString("Диспаратность"), form->PageControl1->tabText(1));
  EXPECT_EQ(form->TabSheet1, form->PageControl1->currentWidget());
}

// The names an outside test or a screen reader finds the page's controls by.
TEST(DisparityPage, ControlsAreFoundByTheirAccessibleNames) {
  const auto form = showWindow();
  TDisparityPage& page = *form->DisparityPage;
  struct Case {
    const char* name;
    QWidget* control;
  } const kCases[] = {
      {"minimum disparity", page.SpinEdit1}, {"maximum disparity", page.SpinEdit2},
      {"uniqueness", page.CheckBox1},        {"left-right check", page.CheckBox2},
      {"subpixel", page.CheckBox3},          {"best match", page.Button5},
      {"build the map", page.Button3},       {"cancel the map", page.Button4},
      {"load ground truth", page.Button6},   {"save the map", page.Button7},
      {"map progress", page.ProgressBar1},   {"cost curve", page.Chart1},
      {"cost slice", page.PaintBox1},        {"disparity map", page.Image6},
      {"map readout", page.StaticText1},     {"metrics", page.StaticText2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto named = form->findChildren<QWidget*>();
    const auto found = std::count_if(named.begin(), named.end(),
                                     [&](QWidget* w) { return w->accessibleName() == c.name; });
    EXPECT_EQ(1, found);
    EXPECT_EQ(QString(c.name), c.control->accessibleName());
  }
  EXPECT_EQ(0, page.SpinEdit1->Value());
  EXPECT_EQ(63, page.SpinEdit2->Value());
  EXPECT_FALSE(page.CheckBox1->Checked() || page.CheckBox2->Checked() || page.CheckBox3->Checked());
}

// A larger window gives the map and the plots the room; the first page keeps its places.
TEST(DisparityPage, GrowsWithTheWindowWhileTheFirstPageKeepsItsLayout) {
  const auto form = showWindow();
  TDisparityPage& page = *form->DisparityPage;
  const QRect map = page.ScrollBox3->geometry();
  const QRect curve = page.Chart1->geometry();
  const QRect slice = page.PaintBox1->geometry();
  const QRect rightView = form->ScrollBox2->geometry();
  const QRect table = form->Label6->geometry();

  form->resize(1016 + 200, 559 + 100);
  QTest::qWait(20);

  EXPECT_EQ(QRect(map.left() + 100, map.top(), map.width() + 100, map.height() + 100),
            page.ScrollBox3->geometry());
  EXPECT_EQ(QRect(curve.left(), curve.top(), curve.width() + 100, curve.height() + 50),
            page.Chart1->geometry());
  EXPECT_EQ(QRect(slice.left(), slice.top() + 50, slice.width() + 100, slice.height() + 50),
            page.PaintBox1->geometry());
  EXPECT_EQ(rightView, form->ScrollBox2->geometry());
  EXPECT_EQ(table, form->Label6->geometry());
  EXPECT_EQ(QSize(1216, 661), form->PageControl1->size());
}

}  // namespace
}  // namespace stereoprobe::gui
