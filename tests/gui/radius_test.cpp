/*
 * Drives the radius spin edit of a shown window with real key presses and clicks, then compares
 * two outputs: the text left in the edit and the table in Label6. Expected tables come from
 * ExpectedPair, computed apart from the window for the same aims and a radius within 0..10. The
 * text and the radius in use may differ while the edit has the focus, so the tests check typing,
 * leaving, clicking elsewhere and stepping separately. Each test makes its own window, and keys
 * reach the edit only after a click has focused it.
 */
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/gui/window_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

// Both aims at (1, 240) of the zero-filled start-up frames: each radius has its own table.
QString startUpTable(int32_t radius) { return ExpectedPair().table({1, 240}, {1, 240}, radius); }

std::unique_ptr<TForm1> windowWithRadiusFocused() {
  auto form = showWindow();
  clickCentre(form->CSpinEdit1);
  return form;
}

// Text that is not an integer becomes "0" at once (a nested rebuild inside the one that read
// it) and the label ends with one complete table; an integer is kept as typed until the focus
// leaves, and the table uses it brought into 0..10.
TEST(Radius, TypedTextIsCorrectedOrKeptAndTheTableUsesARadiusWithinTheLimits) {
  const auto form = windowWithRadiusFocused();
  ASSERT_TRUE(form->CSpinEdit1->hasFocus());
  // A number too long for an int counts as no integer: "99999999999" turns into "0" with radius 0,
  // while "11" stays as typed and is limited to 10. A leading space and a full-width digit are
  // refused too.
  struct Case {
    QString typed;
    QString shown;
    int32_t radius;
  } const kCases[] = {
      {"", "0", 0},        {"-", "0", 0},    {"+", "0", 0},           {"-0", "-0", 0},
      {"007", "007", 7},   {"11", "11", 10}, {"99999999999", "0", 0}, {"1e3", "0", 0},
      {" 5", "0", 0},      {"５", "0", 0},    {"x", "0", 0},           {"-5", "-5", 0},
      {"10", "10", 10},    {"2", "2", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Starting from radius 3, which no case expects, keeps a table left over from the previous
    // case from passing as the new one.
    replaceRadiusText(*form, "3");
    ASSERT_EQ(startUpTable(3), form->Label6->Caption());

    replaceRadiusText(*form, c.typed);

    EXPECT_EQ(c.shown, form->CSpinEdit1->Text());
    EXPECT_EQ(startUpTable(c.radius), form->Label6->Caption());
  }
}

TEST(Radius, LeavingTheSpinEditBringsItsValueIntoTheLimits) {
  struct Case {
    QString typed;
    QString afterLeaving;
  } const kCases[] = {{"11", "10"}, {"-5", "0"}, {"007", "007"}, {"99", "10"}};
  // Tab takes the focus away, so each case starts with a new window. "007" is already within the
  // limits and keeps its zeros.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed.toStdString());
    const auto form = windowWithRadiusFocused();
    replaceRadiusText(*form, c.typed);

    QTest::keyClick(form->CSpinEdit1, Qt::Key_Tab);

    EXPECT_FALSE(form->CSpinEdit1->hasFocus());
    EXPECT_EQ(c.afterLeaving, form->CSpinEdit1->Text());
    EXPECT_EQ(startUpTable(StrToInt(c.afterLeaving)), form->Label6->Caption());
  }
}

TEST(Radius, AClickOnAFrameLeavesTheFocusAndTheTypedTextAlone) {
  const auto form = windowWithRadiusFocused();
  QTest::keyClicks(form->CSpinEdit1, "1");  // "0" becomes "01", then "011"
  QTest::keyClicks(form->CSpinEdit1, "1");

  // Image point (100, 100) becomes frame point (101, 140): x counts from 1, and y counts upwards,
  // 240 - 100. The table uses radius 10 although the text still says 011.
  aimAt(form->Image1, {100, 100});

  EXPECT_TRUE(form->CSpinEdit1->hasFocus());
  EXPECT_EQ(QString("011"), form->CSpinEdit1->Text());
  EXPECT_EQ(ExpectedPair().table({101, 140}, {1, 240}, 10), form->Label6->Caption());

  // Unlike the image, the button takes the focus, and that brings 011 to 10.
  clickCentre(form->BitBtn3);

  EXPECT_EQ(QString("10"), form->CSpinEdit1->Text());
}

TEST(Radius, ArrowKeysAndButtonsStepWithinTheLimits) {
  const auto form = windowWithRadiusFocused();
  const auto buttons = form->CSpinEdit1->findChildren<QToolButton*>();
  ASSERT_EQ(2, buttons.size());
  // The arrow type tells the buttons apart, so the order in which findChildren lists them does not
  // matter.
  QToolButton* up = buttons[0]->arrowType() == Qt::UpArrow ? buttons[0] : buttons[1];
  QToolButton* down = buttons[0]->arrowType() == Qt::UpArrow ? buttons[1] : buttons[0];
  struct Case {
    QString start;
    const char* action;
    QString result;
  } const kCases[] = {
      {"3", "up key", "4"},     {"3", "down key", "2"},  {"0", "down key", "0"},
      {"9", "up button", "10"}, {"10", "up key", "10"},  {"11", "up key", "10"},
      {"11", "down key", "10"}, {"-4", "up key", "0"},   {"1", "down button", "0"},
      {"x", "up key", "1"},
  };
  // The step is taken first and its result limited afterwards: "11" down gives 10, not 9, and "-4"
  // up gives -3, hence 0. "x" has already become "0" when the key arrives, so it ends at 1.
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.start.toStdString() << " " << c.action);
    replaceRadiusText(*form, c.start);
    const std::string action = c.action;

    if (action == "up key") QTest::keyClick(form->CSpinEdit1, Qt::Key_Up);
    if (action == "down key") QTest::keyClick(form->CSpinEdit1, Qt::Key_Down);
    if (action == "up button") clickCentre(up);
    if (action == "down button") clickCentre(down);

    EXPECT_EQ(c.result, form->CSpinEdit1->Text());
    EXPECT_EQ(startUpTable(StrToInt(c.result)), form->Label6->Caption());
  }
}

// A load does not rebuild the table, so a stale table shows whether a step rebuilt it.
TEST(Radius, SteppingIntoTheLimitItStandsAtRebuildsNothing) {
  const testing::TempDir dir;
  samples::RandomDotLayout pattern;
  pattern.width = 320;
  pattern.height = 240;
  const QString left = QString::fromStdString(dir.writeBmp("left.bmp", samples::randomDotPair(pattern).left));
  const auto form = windowWithRadiusFocused();
  replaceRadiusText(*form, "10");
  const QString before = form->Label6->Caption();
  loadThroughDialog(*form, Side::Left, left);
  // The focus must be back in the edit after the load, or the arrow keys would not reach it.
  clickCentre(form->CSpinEdit1);

  QTest::keyClick(form->CSpinEdit1, Qt::Key_Up);

  EXPECT_EQ(QString("10"), form->CSpinEdit1->Text());
  EXPECT_EQ(before, form->Label6->Caption());

  QTest::keyClick(form->CSpinEdit1, Qt::Key_Down);

  // Only the left frame is loaded here, as in the window; the right one stays the zero-filled
  // start-up frame.
  ExpectedPair expected;
  expected.load(left, Side::Left);
  EXPECT_EQ(expected.table({1, 240}, {1, 240}, 9), form->Label6->Caption());
  EXPECT_NE(before, form->Label6->Caption());
}

}  // namespace
}  // namespace stereoprobe::gui
