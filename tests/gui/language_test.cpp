// The window's language: English for an English locale, Russian for any other (the C locale
// too) or when asked; Qt's own dialogs then speak Russian as well.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/disparity_page.h"
#include "app/language.h"
#include "app/program.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

// Each test speaks the language it installs and leaves none behind.
class Language : public ::testing::Test {
 protected:
  // Runs after the test's window is gone, and also when an ASSERT has left the test early, so a
  // failure does not pass its language on to the next test.
  void TearDown() override { app::InstallLanguage(""); }
};

// The range is the Cyrillic block, U+0400 to U+04FF, which also holds Ё (U+0401). Empty text gives
// false, so controls without a caption pass the English check.
bool hasCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; });
}

TEST(LanguageFor, EnglishForAnEnglishFirstLanguageRussianForAnyOther) {
  // Only the first language decides: {"de-DE", "en-US"} is Russian although English follows. The
  // region may be joined by a hyphen or an underscore, and "ena" shows that starting with "en" is
  // not enough. The QLocale rows use the lists Qt itself builds.
  struct Case {
    QStringList languages;
    QString expected;
  } const kCases[] = {
      {{"en-US"}, "en"},        {{"en"}, "en"},     {{"en_GB", "ru"}, "en"}, {{"C"}, "ru"},
      {{}, "ru"},               {{"ru-RU"}, "ru"},  {{"de-DE", "en-US"}, "ru"},
      {{"eo"}, "ru"},           {{"ena"}, "ru"},
      {QLocale(QLocale::English, QLocale::UnitedStates).uiLanguages(), "en"},
      {QLocale::c().uiLanguages(), "ru"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.languages.join(",").toStdString());
    EXPECT_EQ(c.expected, app::LanguageFor(c.languages));
  }
}

TEST_F(Language, InEnglishEveryCaptionIsEnglish) {
  // Installed before the window is made, so the captions checked are those a window gets at its
  // creation.
  app::InstallLanguage("en");
  const auto form = showWindow();
  TDisparityPage& page = DisparityPageOf(*form);

  EXPECT_EQ(QString("Stereo pair"), form->PageControl1->tabText(0));
  EXPECT_EQ(QString("Disparity"), form->PageControl1->tabText(1));
  EXPECT_EQ(QString("Load"), form->Button1->text());
  EXPECT_EQ(QString("Best match (Ctrl+M)"), page.Row->BestMatchButton->text());
  EXPECT_EQ(QString("Build the map"), page.Map->BuildButton->text());
  EXPECT_EQ(QString("Cancel"), page.Map->CancelButton->text());
  EXPECT_EQ(QString("Load up to 2048 >< 1536 .bmp"), form->Label1->Caption());
  // Accessible names are identifiers and stay as they are.
  EXPECT_EQ(QString("build the map"), page.Map->BuildButton->accessibleName());
  // The search goes through all descendants, pages not in front included. The exact texts above
  // catch a wrong translation; these loops catch a caption left in Russian.
  for (QLabel* label : form->findChildren<QLabel*>()) EXPECT_FALSE(hasCyrillic(label->text())) << label->text().toStdString();
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    EXPECT_FALSE(hasCyrillic(button->text())) << button->text().toStdString();
  }
  // A closed list shows only its current entry, so each item is read by its index.
  for (QComboBox* list : form->findChildren<QComboBox*>()) {
    for (int k = 0; k < list->count(); ++k) EXPECT_FALSE(hasCyrillic(list->itemText(k))) << list->itemText(k).toStdString();
  }
}

// The C locale gets Russian, Qt's own file dialog included: its buttons are not English.
TEST_F(Language, UnderTheCLocaleQtsOwnDialogsSpeakRussian) {
  app::InstallLanguage(app::LanguageFor(QLocale::c().uiLanguages()));
  const auto form = showWindow();
  QStringList buttons;
  // The click below does not return while the file dialog is open, so the buttons are read from a
  // timer that fires inside the dialog's own event loop. It must be started before the click.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // On an early tick there may be no modal window yet; the cast then gives null and the next
    // tick tries again.
    if (dialog == nullptr) return;
    poll.stop();
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) buttons << button->text();
    // Ends the dialog without a file, which lets the click return.
    dialog->reject();
  });
  poll.start();

  clickCentre(form->Button1);

  // Stops the test if the buttons were not read: over an empty list the loop below would pass
  // without checking anything.
  ASSERT_EQ(2, buttons.size());
  for (const QString& text : buttons) EXPECT_TRUE(hasCyrillic(text)) << text.toStdString();
  EXPECT_EQ(QString("Стереопара"), form->PageControl1->tabText(0));
  EXPECT_EQ(QString("Загрузить"), form->Button1->text());
}

}  // namespace
}  // namespace stereoprobe::gui
