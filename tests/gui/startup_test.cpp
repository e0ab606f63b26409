#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/program.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

// The window opens at its client size and never gets smaller; it may grow, for the second
// page's map and plots, while the first page keeps its layout.
TEST(StartUp, WindowHasItsCaptionClientSizeAndTheStereoPairPageFirst) {
  const auto form = showWindow();

  EXPECT_EQ(QString("Изучение алгоритма \"Тенвик\""), form->windowTitle());
  EXPECT_EQ(QSize(1016, 559), form->size());
  EXPECT_EQ(QSize(1016, 559), form->minimumSize());
  EXPECT_EQ(3, form->PageControl1->count());
  EXPECT_EQ(0, form->PageControl1->currentIndex());
  EXPECT_EQ(QString("Стереопара"), form->TabSheet1->Caption());
  EXPECT_EQ(QString("Задать размер окрестности"), form->GroupBox1->Caption());
}

TEST(StartUp, EveryTextIsAsConstructionLeavesIt) {
  const auto form = showWindow();

  struct Case {
    const char* control;
    QString text;
  } const kCases[] = {
      {"Label1", "Загрузите до 2048 >< 1536 .bmp"},
      {"Edit1", "Edit1"},
      {"Edit2", "0"}, {"Edit3", "0"}, {"Edit6", "0"}, {"Edit7", "0"},
      {"Edit4", "1"}, {"Edit5", "240"}, {"Edit8", "1"}, {"Edit9", "240"},
      {"Label6", ""}, {"Label17", ""}, {"Label18", ""},
      {"Label2", "X"}, {"Label3", "Y"}, {"Label4", "X"}, {"Label5", "Y"},
      {"CSpinEdit1", "0"},
      {"Button1", "Загрузить"}, {"Button2", "Загрузить"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.control);
    QWidget* control = form->findChild<QWidget*>(c.control);
    ASSERT_NE(nullptr, control);
    QString shown;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
    if (auto* label = qobject_cast<TLabel*>(control)) shown = label->Caption();
    if (auto* button = qobject_cast<TButton*>(control)) shown = button->Caption();
    EXPECT_EQ(c.text, shown);
  }
}

TEST(StartUp, LabelsAreReadByTheirCaptionAndInputsByWhatTheyAre) {
  const auto form = showWindow();

  EXPECT_EQ(QString("Загрузите до 2048 >< 1536 .bmp"), form->Label1->accessibleName());
  EXPECT_EQ(QString("left aim X"), form->Edit4->accessibleName());
  EXPECT_EQ(QString("zoom in, left"), form->BitBtn2->accessibleName());
  EXPECT_EQ(QString("neighbourhood radius"), form->CSpinEdit1->accessibleName());
}

TEST(StartUp, FrameImagesAreEmptyAtDesignSizeWithSightsAtMinusSeven) {
  const auto form = showWindow();

  for (TImage* image : {form->Image1, form->Image2}) {
    SCOPED_TRACE(image->objectName().toStdString());
    EXPECT_EQ(QRect(0, 0, 490, 321), QRect(image->Left(), image->Top(), image->Width(), image->Height()));
    EXPECT_TRUE(image->Picture().isNull());
  }
  for (TImage* sight : {form->Image3, form->Image4}) {
    SCOPED_TRACE(sight->objectName().toStdString());
    EXPECT_EQ(QRect(-7, -7, 17, 17), QRect(sight->Left(), sight->Top(), sight->Width(), sight->Height()));
    EXPECT_EQ(QSize(17, 17), sight->Picture().size());
  }
  EXPECT_EQ(0, form->ScrollBox1->HorzScrollBar()->Position());
  EXPECT_EQ(0, form->ScrollBox1->VertScrollBar()->Position());
}

// Only the lower-right 10 x 10 part of a sight at -7, -7 lies inside the view; its black ground
// is transparent, its near-black outlines are not.
TEST(StartUp, ViewsShowTheSightsCornerOverTheEmptyImageOnTheGreenGround) {
  const auto form = showWindow();
  ASSERT_TRUE(waitForSight(form->Image3, true));

  const QImage view = form->ScrollBox1->viewport()->grab().toImage();

  struct Case {
    QPoint at;  // in the view; the sight's pixel is 7 more each way
    QColor colour;
  } const kCases[] = {
      {{200, 200}, QColor(192, 220, 192)},  // the empty image shows the ground
      {{1, 9}, QColor(192, 220, 192)},      // sight pixel (8, 16): transparent black
      {{9, 9}, QColor(192, 220, 192)},      // sight pixel (16, 16)
      {{1, 1}, QColor(2, 2, 2)},            // the sight's centre
      {{4, 4}, QColor(255, 255, 255)},      // a white diagonal dot
      {{6, 6}, QColor(255, 255, 255)},      // the lower-right corner square
      {{7, 7}, QColor(2, 2, 2)},            // its near-black centre
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.at.x() << "," << c.at.y());
    EXPECT_EQ(c.colour, view.pixelColor(c.at));
  }
}

TEST(StartUp, ControlsStandWhereTheFormPlacesThem) {
  const auto form = showWindow();

  struct Case {
    const char* control;
    QRect place;
  } const kCases[] = {
      {"ScrollBox1", {0, 30, 500, 329}},   {"ScrollBox2", {504, 30, 500, 329}},
      {"Button1", {208, 1, 89, 25}},       {"Button2", {704, 1, 89, 25}},
      {"Edit2", {24, 360, 57, 21}},        {"Edit9", {936, 360, 57, 21}},
      {"BitBtn3", {264, 360, 83, 33}},     {"BitBtn5", {776, 360, 81, 33}},
      {"CSpinEdit1", {16, 43, 89, 42}},    {"Image5", {128, 16, 105, 105}},
      {"Label6", {384, 408, 280, 105}},    {"GroupBox1", {24, 400, 257, 129}},
      {"Edit1", {184, 0, 0, 21}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.control);
    const QWidget* control = form->findChild<QWidget*>(c.control);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(c.place, control->geometry());
  }
}

// On the real timer alone: a fresh hide and then a show, each seen as the tick made it.
TEST(Blink, BothSightsToggleTogetherOnEachTick) {
  const auto form = NewMainWindow();
  // No event has been processed yet, so no tick has come.
  const bool shownAtFirst = form->Image3->Visible() && form->Image4->Visible();
  form->show();
  std::vector<std::pair<bool, bool>> seen;  // left and right sight at each change of the left

  const bool twoChanges = QTest::qWaitFor([&] {
    const bool left = form->Image3->Visible();
    if (left != (seen.empty() ? shownAtFirst : seen.back().first)) {
      seen.emplace_back(left, form->Image4->Visible());
    }
    return seen.size() == 2;
  }, 5 * 800);  // the two ticks are due at 800 and 1600 ms; the rest is room for a busy machine

  EXPECT_TRUE(shownAtFirst);
  EXPECT_EQ(800, form->Timer1->Interval());
  ASSERT_TRUE(twoChanges);
  EXPECT_EQ((std::vector<std::pair<bool, bool>>{{false, false}, {true, true}}), seen);
}

}  // namespace
}  // namespace stereoprobe::gui
