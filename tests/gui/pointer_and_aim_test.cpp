/*
 * Checks how the window turns pointer positions into frame coordinates and a click into an aim,
 * with its scrolling, sight and table. Moves are sent to the image controls and show up in the
 * readout boxes Edit2 and Edit3; a click copies that readout into the aim boxes, so the order of
 * move and click matters. The sight appears and disappears by itself and covers part of the image,
 * so tests that point near it first wait for the state they need. Expected positions are written
 * out as numbers, while expected tables come from an ExpectedPair.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "tests/gui/window_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

QPoint readout(TForm1& form) { return {StrToInt(form.Edit2->Text()), StrToInt(form.Edit3->Text())}; }
QPoint aim(TForm1& form) { return {StrToInt(form.Edit4->Text()), StrToInt(form.Edit5->Text())}; }
QPoint placeOf(const TControl& control) { return {control.Left(), control.Top()}; }
// Scroll positions are in screen pixels, unlike the readout and the aim, which are frame
// coordinates.
QPoint scrollOf(TScrollBox* box) {
  return {box->HorzScrollBar()->Position(), box->VertScrollBar()->Position()};
}

// At start-up: scale 1, frame height 240, an empty image of its design size 490 x 321.
TEST(PointerReadout, FollowsThePointerInFrameCoordinatesBeyondTheFrameToo) {
  const auto form = showWindow();
  struct Case {
    QPoint pointer;  // in Image1's coordinates, clear of the sight in the top-left corner
    QPoint shown;    // X from the left, Y from the bottom
  } const kCases[] = {
      {{100, 100}, {101, 140}}, {{100, 239}, {101, 1}},   {{100, 240}, {101, 0}},
      {{100, 241}, {101, 0}},   {{100, 242}, {101, -1}},  {{100, 320}, {101, -79}},
      {{489, 20}, {490, 220}},  {{319, 20}, {320, 220}},
  };
  // Inside the frame Y is 240 minus the row, so row 100 shows 140. Below it rows 240 and 241 both
  // show 0, and from there the values run one behind the plain difference: row 242 shows -1 and
  // not -2.
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.pointer.x() << "," << c.pointer.y());

    moveOver(form->Image1, c.pointer);

    EXPECT_EQ(c.shown, readout(*form));
  }
  EXPECT_EQ(QString("0"), form->Edit6->Text());
}

TEST(PointerReadout, ReportsMovesOutsideTheImageWhileTheButtonIsHeld) {
  // At scale 1, trunc(-1) + 1 is 0. One zoom step makes the scale larger than 1, so -1 / s is
  // truncated to 0 and the result is 1.
  struct Case {
    int zoomSteps;
    int expectedX;  // for px = -1: trunc(-1 / s) + 1
  } const kCases[] = {{0, 0}, {1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.zoomSteps);
    const auto form = showWindow();
    for (int step = 0; step < c.zoomSteps; ++step) clickCentre(form->BitBtn2);

    // The press inside the image makes it receive the moves that follow, even outside its edges,
    // until the button is released.
    pressOn(form->Image1, {50, 50});
    moveOver(form->Image1, {-1, 50});
    // Read before the release, so that the value comes from the move alone.
    const QString shownX = form->Edit2->Text();
    releaseOn(form->Image1, {-1, 50});

    EXPECT_EQ(IntToStr(c.expectedX), shownX);
    EXPECT_EQ(QString("1"), form->Edit4->Text());  // released outside: no click
  }
}

TEST(PointerReadout, MapsA640FrameAtItsLoadScale) {
  const testing::TempDir dir;
  const auto frames = samples::randomDotPair({});
  const QString left = QString::fromStdString(dir.writeBmp("left.bmp", frames.left));
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, left);
  form->ScrollBox1->HorzScrollBar()->SetPosition(10000);  // as far as the box lets the user
  form->ScrollBox1->VertScrollBar()->SetPosition(10000);
  struct Case {
    QPoint pointer;
    QPoint shown;
  } const kCases[] = {
      {{639, 479}, {639, 1}}, {{600, 478}, {600, 2}}, {{300, 300}, {300, 180}},
  };
  // Scrolled to the far end, the points near the bottom right corner are within reach of the
  // pointer.
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.pointer.x() << "," << c.pointer.y());

    moveOver(form->Image1, c.pointer);

    EXPECT_EQ(c.shown, readout(*form));
  }

  form->ScrollBox1->HorzScrollBar()->SetPosition(0);
  form->ScrollBox1->VertScrollBar()->SetPosition(0);
  // The sight lies over the top left corner and would take the moves below while it is shown.
  ASSERT_TRUE(waitForSight(form->Image3, false));
  // Columns 0 and 1 both show X 1, and column 2 shows 2, so the load scale is slightly above 1: at
  // exactly 1, column 1 would show 2.
  const QPoint kTopLeft[][2] = {{{0, 0}, {1, 480}}, {{1, 1}, {1, 479}}, {{2, 2}, {2, 478}}};
  for (const auto& c : kTopLeft) {
    moveOver(form->Image1, c[0]);
    EXPECT_EQ(c[1], readout(*form));
  }
}

TEST(Aim, TakesTheReadoutScrollsToItPlacesTheSightAndBuildsTheTable) {
  const testing::TempDir dir;
  const auto frames = samples::randomDotPair({});
  const QString left = QString::fromStdString(dir.writeBmp("left.bmp", frames.left));
  const QString right = QString::fromStdString(dir.writeBmp("right.bmp", frames.right));
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, left);
  loadThroughDialog(*form, Side::Right, right);
  ExpectedPair expected;
  expected.load(left, Side::Left);
  expected.load(right, Side::Right);

  aimAt(form->Image1, {320, 240});

  EXPECT_EQ(QPoint(320, 240), aim(*form));
  EXPECT_EQ(QPoint(80, 61), scrollOf(form->ScrollBox1));
  // With 80 and 61 pixels scrolled away, the clicked point (320, 240) is at (240, 179) in the
  // view, and the sight's corner lies a few pixels above and to the left of it.
  EXPECT_EQ(QPoint(231, 171), placeOf(*form->Image3));
  // The right side has not been aimed yet, so its aim is still the top left pixel, X 1 and Y 480.
  EXPECT_EQ(expected.table({320, 240}, {1, 480}, 0), form->Label6->Caption());
  EXPECT_EQ(QString("1"), form->Edit8->Text());
  EXPECT_EQ(QString("480"), form->Edit9->Text());
  EXPECT_EQ(QPoint(0, 0), scrollOf(form->ScrollBox2));
  EXPECT_EQ(QPoint(-7, -7), placeOf(*form->Image4));

  aimAt(form->Image2, {317, 240});

  EXPECT_EQ(QString("317"), form->Edit8->Text());
  EXPECT_EQ(QString("240"), form->Edit9->Text());
  // Aiming on the right must leave the left aim and sight alone, while the table is rebuilt from
  // both aims.
  EXPECT_EQ(QPoint(320, 240), aim(*form));
  EXPECT_EQ(QPoint(231, 171), placeOf(*form->Image3));
  EXPECT_EQ(expected.table({320, 240}, {317, 240}, 0), form->Label6->Caption());
}

// A shown sight lies above the frame image and takes the pointer's events over its square.
TEST(Aim, AShownSightTakesThePointerAndAHiddenOneLetsItThrough) {
  const auto form = showWindow();
  // Sets a known readout of (101, 140), so that a later move which does not reach the image can be
  // recognised.
  moveOver(form->Image1, {100, 100});
  ASSERT_TRUE(waitForSight(form->Image3, true));

  moveOver(form->Image1, {5, 5});
  clickOn(form->Image1, {5, 5});

  // The move and the click at (5, 5) went to the sight: the readout is still that of (100, 100),
  // the aim is the starting one and no table has been built.
  EXPECT_EQ(QPoint(101, 140), readout(*form));
  EXPECT_EQ(QPoint(1, 240), aim(*form));
  EXPECT_EQ(QString(""), form->Label6->Caption());

  ASSERT_TRUE(waitForSight(form->Image3, false));
  moveOver(form->Image1, {4, 6});
  clickOn(form->Image1, {4, 6});

  EXPECT_EQ(QPoint(5, 234), readout(*form));
  EXPECT_EQ(QPoint(5, 234), aim(*form));
  EXPECT_EQ(QPoint(0, 0), scrollOf(form->ScrollBox1));
  // The sight's corner is 7 pixels left of and above the clicked point: 4 - 7 = -3 and 6 - 7 = -1.
  EXPECT_EQ(QPoint(-3, -1), placeOf(*form->Image3));
  EXPECT_EQ(ExpectedPair().table({5, 234}, {1, 240}, 0), form->Label6->Caption());
}

// The click carries no position: what the readout shows becomes the aim, its initial 0, 0 too.
TEST(Aim, AClickWithoutAReportedMoveAimsAtTheReadoutAsItIs) {
  const auto form = showWindow();
  // The move is made while the sight covers the point, so the readout keeps its initial zeros. The
  // click must wait until the sight is hidden, or it would not reach the image either.
  ASSERT_TRUE(waitForSight(form->Image3, true));
  moveOver(form->Image1, {5, 5});
  ASSERT_TRUE(waitForSight(form->Image3, false));

  clickOn(form->Image1, {5, 5});

  EXPECT_EQ(QPoint(0, 0), aim(*form));
  // Aim (0, 0) is one column left of the frame and one row below it, so the sight is placed partly
  // outside the image instead of being moved to the nearest pixel.
  EXPECT_EQ(QPoint(-8, 232), placeOf(*form->Image3));
  EXPECT_EQ(ExpectedPair().table({0, 0}, {1, 240}, 0), form->Label6->Caption());
}

}  // namespace
}  // namespace stereoprobe::gui
