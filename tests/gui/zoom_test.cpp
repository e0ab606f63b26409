/*
 * Clicks the zoom buttons of the real window and checks image size, scroll position and sight
 * position against worked numbers. One step multiplies or divides a side's scale by 1.3, and the
 * two sides keep separate scales.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "core/zoom.h"
#include "tests/gui/window_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

// Left and Top are relative to the scrolled view, so a scrolled image has a negative origin here.
QRect placeOf(const TControl& control) {
  return {control.Left(), control.Top(), control.Width(), control.Height()};
}
QPoint scrollOf(TScrollBox* box) {
  return {box->HorzScrollBar()->Position(), box->VertScrollBar()->Position()};
}

// Before any load the frame is 320 x 240 at scale 1, whatever the image's design size.
TEST(Zoom, StepsTheStartUpViewInAndOutWithSinglePrecisionScales) {
  const auto form = showWindow();

  clickCentre(form->BitBtn2);
  const QRect zoomedIn = placeOf(*form->Image1);
  clickCentre(form->BitBtn3);

  // 320 x 1.3 is 416 and 240 x 1.3 is 312, yet each comes out one pixel short, and the step back
  // gives 319 x 239: in and out do not cancel exactly.
  EXPECT_EQ(QRect(0, 0, 415, 311), zoomedIn);
  EXPECT_EQ(QRect(0, 0, 319, 239), placeOf(*form->Image1));
  EXPECT_EQ(QRect(-7, -7, 17, 17), placeOf(*form->Image3));
  EXPECT_EQ(QRect(0, 0, 490, 321), placeOf(*form->Image2));
}

TEST(Zoom, InStopsAtTheLimitYetScrollsBackToTheAim) {
  const auto form = showWindow();
  for (int step = 0; step < 10; ++step) clickCentre(form->BitBtn4);
  // 1.3 to the tenth is 13.7858; 320 and 240 times that are 4411.47 and 3308.6, cut to whole
  // pixels.
  ASSERT_EQ(QRect(0, 0, 4411, 3308), placeOf(*form->Image2));  // scale 13.7858...
  ASSERT_EQ(QRect(-1, -1, 17, 17), placeOf(*form->Image4));
  // The view already stood at 0, 0, so it is moved away to make the return visible.
  form->ScrollBox2->HorzScrollBar()->SetPosition(500);
  form->ScrollBox2->VertScrollBar()->SetPosition(400);

  clickCentre(form->BitBtn4);

  EXPECT_EQ(QRect(0, 0, 4411, 3308), placeOf(*form->Image2));
  EXPECT_EQ(QPoint(0, 0), scrollOf(form->ScrollBox2));
  EXPECT_EQ(QRect(-1, -1, 17, 17), placeOf(*form->Image4));
  EXPECT_EQ(QRect(0, 0, 490, 321), placeOf(*form->Image1));
}

TEST(Zoom, OutStopsAtTheLimit) {
  const auto form = showWindow();
  for (int step = 0; step < 6; ++step) clickCentre(form->BitBtn3);
  // 1 / 1.3 to the sixth is 0.207176, which makes 66.3 x 49.7, cut to 66 x 49.
  ASSERT_EQ(QRect(0, 0, 66, 49), placeOf(*form->Image1));  // scale 0.207176...

  clickCentre(form->BitBtn3);

  EXPECT_EQ(QRect(0, 0, 66, 49), placeOf(*form->Image1));
  EXPECT_EQ(QRect(-7, -7, 17, 17), placeOf(*form->Image3));
}

TEST(Zoom, BringsTheAimBackUnderTheSightAndLeavesAimsAndTableAlone) {
  const testing::TempDir dir;
  const QString left =
      QString::fromStdString(dir.writeBmp("left.bmp", samples::randomDotPair({}).left));
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, left);
  aimAt(form->Image1, {320, 240});
  const QString table = form->Label6->Caption();

  clickCentre(form->BitBtn2);

  EXPECT_EQ(QSize(832, 624), QSize(form->Image1->Width(), form->Image1->Height()));
  EXPECT_EQ(QPoint(176, 133), scrollOf(form->ScrollBox1));
  // The sight's centre is 8 pixels in from its corner, so in the enlarged image it lies at 176 +
  // 231 + 8 = 415 and 133 + 171 + 8 = 312, within a pixel of 1.3 times the aim at 320, 240.
  EXPECT_EQ(QRect(231, 171, 17, 17), placeOf(*form->Image3));
  EXPECT_EQ(QString("320"), form->Edit4->Text());
  EXPECT_EQ(QString("240"), form->Edit5->Text());
  EXPECT_EQ(table, form->Label6->Caption());
}

}  // namespace
}  // namespace stereoprobe::gui
