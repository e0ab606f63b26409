// What the window remembers from one run to the next: a window closed with its choices made is
// opened again by the next one as it was left, the first page excepted; a broken file opens the
// defaults; the program's --reset-settings starts from them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/disparity_page.h"
#include "app/program.h"
#include "app/window_memory.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

constexpr int kProgramMilliseconds = 20000;

// A new window remembering in `file`, shown.
std::unique_ptr<TForm1> rememberingWindow(const QString& file) {
  std::unique_ptr<TForm1> form = NewMainWindow();
  app::RememberWindow(*form, std::make_unique<QSettings>(file, QSettings::IniFormat));
  form->show();
  form->activateWindow();
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  return form;
}

TEST(Settings, TheNextWindowOpensAsTheLastWasClosedButForTheFirstPage) {
  QTemporaryDir dir;
  const QString file = dir.filePath("stereoprobe.conf");
  QDir(dir.path()).mkdir("frames");
  const samples::StereoImages pair = fixturePair();
  testing::TempDir frames;
  const QString left = QString::fromStdString(frames.writeBmp("left.bmp", pair.left));
  {
    const auto first = rememberingWindow(file);
    loadThroughDialog(*first, Side::Left, left);
    replaceRadiusText(*first, "3");
    first->resize(1100, 600);
    TDisparityPage& page = showDisparityPage(*first);
    typeValue(page.Options->MinDisparityBox, -5);
    typeValue(page.Options->MaxDisparityBox, 40);
    clickCentre(page.Options->UniquenessCheck);
    typeValue(page.Options->UniquenessBox, 20);
    clickCentre(page.Options->SubpixelCheck);
    page.Map->HolesBox->SetItemIndex(2);
    typeValue(page.Map->TruthScaleBox, 256);

    first->close();
  }
  ASSERT_TRUE(QFileInfo::exists(file));

  const auto second = rememberingWindow(file);

  TDisparityPage& page = DisparityPageOf(*second);
  EXPECT_EQ(1, second->PageControl1->currentIndex());
  EXPECT_EQ(QSize(1100, 600), second->size());
  EXPECT_EQ(-5, page.Options->MinDisparityBox->Value());
  EXPECT_EQ(40, page.Options->MaxDisparityBox->Value());
  EXPECT_TRUE(page.Options->UniquenessCheck->Checked());
  EXPECT_EQ(20, page.Options->UniquenessBox->Value());
  EXPECT_FALSE(page.Options->LeftRightCheck->Checked());
  EXPECT_TRUE(page.Options->SubpixelCheck->Checked());
  EXPECT_EQ(2, page.Map->HolesBox->ItemIndex());
  EXPECT_EQ(256, page.Map->TruthScaleBox->Value());
  EXPECT_EQ(QFileInfo(left).absolutePath(), second->OpenDialog1->InitialDir());
  // The first page opens as it always does.
  EXPECT_EQ(QString("0"), second->CSpinEdit1->Text());
  EXPECT_EQ(0, page.Options->RadiusBox->Value());
  EXPECT_EQ(QString("1"), second->Edit4->Text());
  EXPECT_EQ(QString("240"), second->Edit5->Text());
  EXPECT_EQ(QString(), second->Label17->Caption());
}

// A file that is not ours, or ours with values no control can take, never stops the window:
// each unreadable value leaves its control at its default.
TEST(Settings, ABrokenOrForeignFileOpensTheDefaults) {
  struct Case {
    const char* name;
    QByteArray content;
  } const kCases[] = {
      {"binary", QByteArray("\x00\xff\xfe\x01[[[\x80\x81 = = \n\x00", 16)},
      {"wrong values",
       "[window]\nplacement=not a geometry\npage=7\n"
       "[disparity]\nminimum=abc\nmaximum=99999\nuniqueness=2\nsubpixel=-1\nholes=12\nview=-3\n"},
      {"empty", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = dir.filePath("stereoprobe.conf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.content);
    out.close();

    const auto form = rememberingWindow(file);

    TDisparityPage& page = DisparityPageOf(*form);
    EXPECT_EQ(0, form->PageControl1->currentIndex());
    EXPECT_EQ(QSize(1016, 559), form->size());
    EXPECT_EQ(0, page.Options->MinDisparityBox->Value());
    EXPECT_EQ(63, page.Options->MaxDisparityBox->Value());
    EXPECT_FALSE(page.Options->UniquenessCheck->Checked());
    EXPECT_FALSE(page.Options->SubpixelCheck->Checked());
    EXPECT_EQ(0, page.Map->HolesBox->ItemIndex());
    EXPECT_EQ(0, page.Map->MapKindBox->ItemIndex());
  }
}

// The program's own settings live under $XDG_CONFIG_HOME/stereoprobe; --reset-settings empties
// them at the start (the window then runs on until closed).
TEST(Settings, ResetSettingsClearsTheUsersFileAtTheStart) {
  QTemporaryDir config;
  const QString file = config.filePath("stereoprobe/stereoprobe.conf");
  {
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue("disparity/maximum", 40);
  }
  ASSERT_TRUE(QFileInfo::exists(file));
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);

  program.start(STEREOPROBE_EXE, {"--reset-settings"});

  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(file); }, kProgramMilliseconds));
  program.kill();
  program.waitForFinished();
}

}  // namespace
}  // namespace stereoprobe::gui
