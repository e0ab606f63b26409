// The program's start in an English locale (this test's executable runs with LC_ALL=en_US.UTF-8):
// without --lang the window speaks English.

#include <QTimer>
#include <gtest/gtest.h>

#include "app/disparity_page.h"
#include "app/language.h"
#include "app/program.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

struct Seen {
  QString tab, load, build;
};

// Starts the program's window as the program does, reads its captions and closes it.
Seen startAndRead(const QString& language) {
  Seen seen;
  QTimer::singleShot(0, [&] {
    seen = {Form1->PageControl1->tabText(0), Form1->Button1->text(), DisparityPageOf(*Form1).Map->BuildButton->text()};
    Form1->close();
  });
  CommandLine line;
  line.language = language;
  RunMainWindow(line);
  app::InstallLanguage("");
  return seen;
}

// The program starts its window once per process, as CTest runs each test.
TEST(LocaleAtStart, AnEnglishLocaleGetsAnEnglishWindow) {
  ASSERT_EQ(QString("en_US.UTF-8"), qEnvironmentVariable("LC_ALL"));

  const Seen seen = startAndRead(ParseCommandLine({}).language);

  EXPECT_EQ(QString("Stereo pair"), seen.tab);
  EXPECT_EQ(QString("Load"), seen.load);
  EXPECT_EQ(QString("Build the map"), seen.build);
}

}  // namespace
}  // namespace stereoprobe::gui
