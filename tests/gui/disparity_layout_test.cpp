// The page "Диспаратность" in the window: where it stands, what a screen reader calls its
// controls, and how it grows with the window while the first page keeps its layout.

#include <QAccessible>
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
  ASSERT_EQ(3, form->PageControl1->count());
  EXPECT_EQ(QString("Стереопара"), form->PageControl1->tabText(0));
  EXPECT_EQ(QString("Диспаратность"), form->PageControl1->tabText(1));
  EXPECT_EQ(QString("3D"), form->PageControl1->tabText(2));
  EXPECT_EQ(form->TabSheet1, form->PageControl1->currentWidget());
}

// The names an outside test or a screen reader finds the page's controls by.
TEST(DisparityPage, ControlsAreFoundByTheirAccessibleNames) {
  const auto form = showWindow();
  TDisparityPage& page = DisparityPageOf(*form);
  struct Case {
    const char* name;
    QWidget* control;
  } const kCases[] = {
      {"minimum disparity", page.Options->MinDisparityBox}, {"maximum disparity", page.Options->MaxDisparityBox},
      {"uniqueness", page.Options->UniquenessCheck},        {"left-right check", page.Options->LeftRightCheck},
      {"subpixel", page.Options->SubpixelCheck},          {"best match", page.Row->BestMatchButton},
      {"build the map", page.Map->BuildButton},       {"cancel the map", page.Map->CancelButton},
      {"load ground truth", page.Map->TruthButton},   {"save the map", page.Map->SaveButton},
      {"map progress", page.Map->BuildProgress},   {"cost curve", page.Row->CurveChart},
      {"cost slice", page.Row->SliceView},        {"disparity map", page.Map->MapImage},
      {"map readout", page.Map->MapReadout},     {"metrics", page.Map->Metrics},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto named = form->findChildren<QWidget*>();
    const auto found = std::count_if(named.begin(), named.end(),
                                     [&](QWidget* w) { return w->accessibleName() == c.name; });
    EXPECT_EQ(1, found);
    EXPECT_EQ(QString(c.name), c.control->accessibleName());
  }
  EXPECT_EQ(0, page.Options->MinDisparityBox->Value());
  EXPECT_EQ(63, page.Options->MaxDisparityBox->Value());
  EXPECT_FALSE(page.Options->UniquenessCheck->Checked() || page.Options->LeftRightCheck->Checked() || page.Options->SubpixelCheck->Checked());
}

// A larger window gives the map and the plots the room; the first page keeps its places.
// A screen reader names a list or a spin box by the label beside it: on Linux a list's own
// name is its current item, so the label's relation is what says "cost" rather than "Census".
TEST(DisparityPage, EachListAndSpinBoxIsNamedByTheLabelBesideIt) {
  const auto form = showWindow();
  TDisparityPage& page = DisparityPageOf(*form);
  struct Case {
    TLabel* label;
    QWidget* control;
  } const kCases[] = {
      {page.Options->MinDisparityLabel, page.Options->MinDisparityBox},
      {page.Options->MaxDisparityLabel, page.Options->MaxDisparityBox},
      {page.Options->RadiusLabel, page.Options->RadiusBox},
      {page.Options->CostLabel, page.Options->CostBox},
      {page.Options->CensusRadiusLabel, page.Options->CensusRadiusBox},
      {page.Options->AggregationLabel, page.Options->AggregationBox},
      {page.Options->P1Label, page.Options->P1Box},
      {page.Options->P2Label, page.Options->P2Box},
      {page.Map->TruthScaleLabel, page.Map->TruthScaleBox},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(nullptr, control);

    const auto labels = control->relations(QAccessible::Label);

    ASSERT_EQ(1, labels.size());
    EXPECT_EQ(c.label->Caption(), labels.front().first->text(QAccessible::Name));
  }
}

TEST(DisparityPage, GrowsWithTheWindowWhileTheFirstPageKeepsItsLayout) {
  const auto form = showWindow();
  TDisparityPage& page = DisparityPageOf(*form);
  const QRect map = page.Map->MapBox->geometry();
  const QRect curve = page.Row->CurveChart->geometry();
  const QRect slice = page.Row->SliceView->geometry();
  const QRect rightView = form->ScrollBox2->geometry();
  const QRect table = form->Label6->geometry();

  form->resize(1016 + 200, 559 + 100);

  // The page takes its new size once the window's resize has reached it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->PageControl1->size() == QSize(1216, 661); }));

  EXPECT_EQ(QRect(map.left() + 100, map.top(), map.width() + 100, map.height() + 100),
            page.Map->MapBox->geometry());
  EXPECT_EQ(QRect(curve.left(), curve.top(), curve.width() + 100, curve.height() + 50),
            page.Row->CurveChart->geometry());
  EXPECT_EQ(QRect(slice.left(), slice.top() + 50, slice.width() + 100, slice.height() + 50),
            page.Row->SliceView->geometry());
  EXPECT_EQ(rightView, form->ScrollBox2->geometry());
  EXPECT_EQ(table, form->Label6->geometry());
  EXPECT_EQ(QSize(1216, 661), form->PageControl1->size());
}

}  // namespace
}  // namespace stereoprobe::gui
