// The page "Диспаратность" and the page "3D" in English: what they say as they work (the map's
// states, error boxes, the plots' menus, the runs table, the cloud's line), not only their
// captions at the start.

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/cloud_page.h"
#include "app/language.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

class PageLanguage : public ::testing::Test {
 protected:
  void SetUp() override { app::InstallLanguage("en"); }
  void TearDown() override { app::InstallLanguage(""); }
};

bool hasCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; });
}

// The items of a control's context menu, read while it is open and then closed with Escape.
QStringList contextMenuItems(QWidget* control) {
  QStringList items;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll.stop();
    for (QAction* action : menu->actions()) items << action->text();
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  poll.start();
  QTest::mouseClick(control->window()->windowHandle(), Qt::RightButton, {},
                    control->mapTo(control->window(), control->rect().center()));
  return items;
}

// Every text a user or a screen reader meets on the window's own controls.
QStringList everyText(TForm1& form) {
  QStringList texts;
  for (TLabel* label : form.findChildren<TLabel*>()) texts << label->Caption();
  for (TStaticText* text : form.findChildren<TStaticText*>()) texts << text->Caption();
  for (QAbstractSpinBox* box : form.findChildren<QAbstractSpinBox*>()) texts << box->specialValueText();
  for (TStringGrid* grid : form.findChildren<TStringGrid*>()) {
    for (int column = 0; column < grid->ColumnCount(); ++column) texts << grid->Header(column);
    for (int row = 0; row < grid->RowCount(); ++row) {
      for (int column = 0; column < grid->ColumnCount(); ++column) texts << grid->Cell(row, column);
    }
  }
  for (int k = 0; k < form.PageControl1->count(); ++k) texts << form.PageControl1->tabText(k);
  return texts;
}

TEST_F(PageLanguage, WhatThePagesSayAsTheyWorkIsEnglish) {
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  QStringList said;
  {
    ErrorBox box;
    clickCentre(page.Map->SaveButton);
    ASSERT_TRUE(box.answered());
    said << box.text() << box.title();
    EXPECT_EQ(QString("No map has been built yet"), box.text());
  }
  typeValue(page.Options->MaxDisparityBox, 7);
  said << page.Row->WinnerLabel->Caption();

  ASSERT_TRUE(buildMap(page));
  said << page.Map->MapStateLabel->Caption();
  EXPECT_TRUE(page.Map->MapStateLabel->Caption().startsWith("Map 1 built")) << said.back().toStdString();
  typeValue(page.Options->MaxDisparityBox, 8);
  said << page.Map->MapStateLabel->Caption();
  said << contextMenuItems(page.Row->CurveChart) << contextMenuItems(page.Map->MapImage);
  EXPECT_TRUE(said.contains("Save as PNG…"));
  showCloudPage(*study.form);
  said << CloudPageOf(*study.form).CloudInfo->Caption();
  said << everyText(*study.form);

  for (const QString& text : said) EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
}

}  // namespace
}  // namespace stereoprobe::gui
