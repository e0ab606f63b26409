// The page "Диспаратность" at the aimed pixel: the cost curve, the table as a heat map, the
// best match and the arrow keys, through real pointer and key events.

#include <QTest>
#include <gtest/gtest.h>

#include "core/shift_table.h"
#include "core/view_geometry.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

// The centre cell of a table caption: line 3, cell 3 (cells end with a tab, lines with CR LF).
int32_t centreCell(const QString& caption) {
  return StrToInt(caption.split("\r\n")[kShiftLimit].split('\t')[kShiftLimit]);
}

TEST(CostCurve, FollowsTheLeftAimTheRadiusAndTheRange) {
  struct Case {
    FramePoint left;
    QString radius;
    int32_t maxDisparity;
  } const kCases[] = {
      {kInBackground, "0", 63}, {kInSquare, "2", 63}, {{3, 20}, "4", 63},
      {{48, 48}, "10", 63},     {kInSquare, "1", 7},  {{40, 30}, "3", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.left.x << "," << c.left.y << " r " << c.radius.toStdString());
    StudyWindow study;
    study.aim(Side::Left, c.left);
    replaceRadiusText(*study.form, c.radius);
    TDisparityPage& page = showDisparityPage(*study.form);

    typeValue(page.Options->MaxDisparityBox, c.maxDisparity);

    EXPECT_EQ(0, page.Row->CurveChart->FirstX());
    EXPECT_EQ(study.expected.curve(c.left, StrToInt(c.radius), 0, c.maxDisparity),
              page.Row->CurveChart->Series());
  }
}

// The page's radius box and the first page's spin edit are one radius: a change in either shows
// in the other, rebuilds the first page's table and the curve; a value still being typed on the
// first page beyond 0..10 counts as the nearer limit on the page.
TEST(RadiusBox, IsBoundToTheFirstPagesSpinEdit) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  study.aim(Side::Right, {29, 24});
  TDisparityPage& page = showDisparityPage(*study.form);

  typeValue(page.Options->RadiusBox, 3);

  EXPECT_EQ(QString("3"), study.form->CSpinEdit1->Text());
  EXPECT_EQ(study.table(kInSquare, {29, 24}, 3), study.form->Label6->Caption());
  EXPECT_EQ(study.expected.curve(kInSquare, 3, 0, 63), page.Row->CurveChart->Series());

  showFirstPage(*study.form);
  study.form->CSpinEdit1->setFocus();
  replaceRadiusText(*study.form, "7");
  EXPECT_EQ(7, page.Options->RadiusBox->Value());
  replaceRadiusText(*study.form, "25");
  EXPECT_EQ(10, page.Options->RadiusBox->Value());
  EXPECT_EQ(QString("25"), study.form->CSpinEdit1->Text());
  EXPECT_EQ(study.table(kInSquare, {29, 24}, 10), study.form->Label6->Caption());

  showDisparityPage(*study.form);
  EXPECT_EQ(study.expected.curve(kInSquare, 10, 0, 63), page.Row->CurveChart->Series());
}

// Whichever way the aims were set, the table's centre cell is the curve at LX - RX when both
// aims lie on one row, and the page's heat map holds the table with its smallest cells outlined.
TEST(CostCurve, TableCentreIsTheCurveAtTheRightAimsDisparity) {
  struct Case {
    FramePoint left;
    FramePoint right;
    int32_t radius;
  } const kCases[] = {
      {kInSquare, {29, 24}, 1},     {kInSquare, {30, 24}, 2}, {kInBackground, {9, 40}, 0},
      {kInBackground, {1, 40}, 3},  {{40, 30}, {1, 30}, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.right.x << "," << c.right.y);
    StudyWindow study;
    study.aim(Side::Left, c.left);
    study.aim(Side::Right, c.right);
    replaceRadiusText(*study.form, QString::number(c.radius));

    TDisparityPage& page = showDisparityPage(*study.form);

    const int32_t disparity = c.left.x - c.right.x;
    const QString table = study.form->Label6->Caption();
    EXPECT_EQ(study.table(c.left, c.right, c.radius), table);
    EXPECT_EQ(study.expected.cost(c.left, disparity, c.radius), centreCell(table));
    EXPECT_EQ(centreCell(table), page.Row->CurveChart->Series()[static_cast<size_t>(disparity)]);
    EXPECT_EQ(QString("LX - RX = %1   LY - RY = 0").arg(disparity), page.Row->AimOffsetLabel->Caption());
    std::vector<int32_t> cells;
    for (const auto& line : compareNeighbourhoods(study.expected.pair(), c.left, c.right, c.radius)) {
      cells.insert(cells.end(), line.begin(), line.end());
    }
    EXPECT_EQ(cells, page.Row->HeatTable->Values());
    const int32_t smallest = *std::min_element(cells.begin(), cells.end());
    std::vector<bool> outlined;
    for (const int32_t cell : cells) outlined.push_back(cell == smallest);
    EXPECT_EQ(outlined, page.Row->HeatTable->Outlined());
  }
}

// The right aim lands where a click on the right image at (x - d, y) would put it: the same
// aim boxes, the same scroll, the same sight, the same table.
TEST(CostCurve, AClickAtDAimsTheRightFrameAsAClickOnItsImageWould) {
  for (const int32_t disparity : {0, 5, 20}) {
    SCOPED_TRACE(disparity);
    StudyWindow byCurve;
    byCurve.aim(Side::Left, kInSquare);
    StudyWindow byImage;
    byImage.aim(Side::Left, kInSquare);
    byImage.aim(Side::Right, {kInSquare.x - disparity, kInSquare.y});

    TDisparityPage& page = showDisparityPage(*byCurve.form);
    clickOn(page.Row->CurveChart, {page.Row->CurveChart->PixelOfX(disparity), page.Row->CurveChart->height() / 2});

    EXPECT_EQ((FramePoint{kInSquare.x - disparity, kInSquare.y}), byCurve.aimOf(Side::Right));
    const auto clicked = placesAndTexts(*byImage.form);
    const auto picked = placesAndTexts(*byCurve.form);
    for (const char* name : {"Edit8", "Edit9", "ScrollBox2", "Image4", "Label6"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(clicked.at(name), picked.at(name));
    }
  }
}

// The button, and Ctrl+M on either page, aim the right frame at the curve's winner: the shift
// the generator gave the background and the square.
TEST(BestMatch, TheButtonAndCtrlMAimTheRightFrameAtTheWinner) {
  enum How { Button, KeysOnThisPage, KeysOnFirstPage };
  struct Case {
    How how;
    FramePoint left;
    int32_t truth;
  } const kCases[] = {
      {Button, kInSquare, 3},          {Button, kInBackground, 1},
      {KeysOnThisPage, kInSquare, 3},  {KeysOnFirstPage, kInBackground, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.how << " " << c.left.x << "," << c.left.y);
    StudyWindow study;
    study.aim(Side::Left, c.left);
    replaceRadiusText(*study.form, "2");
    TDisparityPage& page = showDisparityPage(*study.form);

    if (c.how == Button) clickCentre(page.Row->BestMatchButton);
    if (c.how == KeysOnFirstPage) showFirstPage(*study.form);
    if (c.how != Button) pressKey(*study.form, Qt::Key_M, Qt::ControlModifier);

    EXPECT_EQ((FramePoint{c.left.x - c.truth, c.left.y}), study.aimOf(Side::Right));
    EXPECT_EQ(study.table(c.left, study.aimOf(Side::Right), 2), study.form->Label6->Caption());
  }
}

// On the page the arrows move the left aim by one frame pixel, with Shift the right one, as a
// click on the neighbouring pixel would; the curve follows the left aim.
TEST(Nudging, ArrowKeysMoveTheLeftAimAndWithShiftTheRightOne) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  study.aim(Side::Right, {29, 24});
  TDisparityPage& page = showDisparityPage(*study.form);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    FramePoint left;   // after the key
    FramePoint right;
  } const kCases[] = {
      {Qt::Key_Right, {}, {33, 24}, {29, 24}},
      {Qt::Key_Up, {}, {33, 25}, {29, 24}},
      {Qt::Key_Left, Qt::ShiftModifier, {33, 25}, {28, 24}},
      {Qt::Key_Up, Qt::ShiftModifier, {33, 25}, {28, 25}},
      {Qt::Key_Down, {}, {33, 24}, {28, 25}},
      {Qt::Key_Left, {}, {32, 24}, {28, 25}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.left.x << "," << c.left.y << " " << c.right.x << "," << c.right.y);

    pressKey(*study.form, c.key, c.modifiers);

    EXPECT_EQ(c.left, study.aimOf(Side::Left));
    EXPECT_EQ(c.right, study.aimOf(Side::Right));
    EXPECT_EQ(study.table(c.left, c.right, 0), study.form->Label6->Caption());
    EXPECT_EQ(study.expected.curve(c.left, 0, 0, 63), page.Row->CurveChart->Series());
  }
}

// In a spin box the arrows step its value; a click on the page's ground gives them back to the
// aims.
TEST(Nudging, ArrowsInASpinBoxStepItInsteadOfAnAim) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  TDisparityPage& page = showDisparityPage(*study.form);
  clickCentre(page.Options->MaxDisparityBox);

  pressKey(*study.form, Qt::Key_Down);
  const int stepped = page.Options->MaxDisparityBox->Value();
  const FramePoint afterStep = study.aimOf(Side::Left);
  clickOn(page.Sheet, {700, 500});
  pressKey(*study.form, Qt::Key_Down);

  EXPECT_EQ(62, stepped);
  EXPECT_EQ(kInSquare, afterStep);
  EXPECT_EQ((FramePoint{kInSquare.x, kInSquare.y - 1}), study.aimOf(Side::Left));
  EXPECT_EQ(62, page.Options->MaxDisparityBox->Value());
}

}  // namespace
}  // namespace stereoprobe::gui
