#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/disparity_page.h"
#include "app/language.h"
#include "app/program.h"
#include "tests/gui/window_driver.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

// The program's own start, in a process of its own: the window it creates is the application's
// first, so closing it ends the loop as it does for the user.
namespace stereoprobe::gui {
namespace {

using testing::TempDir;

QString qs(const std::string& text) { return QString::fromStdString(text); }

FramePoint aimOf(TEdit* x, TEdit* y) { return {StrToInt(x->Text()), StrToInt(y->Text())}; }

// The program's own start: the window shown, LEFT and RIGHT loaded as the buttons would, the
// loop running until the window closes.
TEST(CommandLine, OpensThePairIntoTheShownWindow) {
  const TempDir dir;
  const samples::StereoImages pair = samples::randomDotPair({.width = 64, .height = 48});
  const std::string left = writePng(dir.path("left side.png"), pair.left);
  const std::string right = dir.writeBmp("right.bmp", pair.right);
  QString leftLabel, rightLabel, table;
  FramePoint leftAim{}, rightAim{};
  bool shownFirst = false;
  bool loaded = false;
  QTimer::singleShot(0, [&] {
    shownFirst = Form1 != nullptr && Form1->isVisible();
    loaded = QTest::qWaitFor([] { return !Form1->Label18->Caption().isEmpty(); }, 5000);
    leftLabel = Form1->Label17->Caption();
    rightLabel = Form1->Label18->Caption();
    aimAt(Form1->Image1, {100, 80});
    aimAt(Form1->Image2, {80, 80});
    table = Form1->Label6->Caption();
    leftAim = aimOf(Form1->Edit4, Form1->Edit5);
    rightAim = aimOf(Form1->Edit8, Form1->Edit9);
    Form1->close();
  });

  CommandLine line;
  line.frames = {qs(left), qs(right)};
  RunMainWindow(line);

  EXPECT_TRUE(shownFirst);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(QString("64 >< 48"), leftLabel);
  EXPECT_EQ(QString("64 >< 48"), rightLabel);
  ExpectedPair expected;
  expected.load(qs(dir.writeBmp("left.bmp", pair.left)), Side::Left);
  expected.load(qs(right), Side::Right);
  EXPECT_NE(leftAim, rightAim);
  EXPECT_EQ(expected.table(leftAim, rightAim, 0), table);
}

// Under the C locale (as CTest runs this executable) the window would speak Russian; --lang en
// decides for English from the start. The program starts its window once per process.
TEST(CommandLine, LangEnStartsTheWindowInEnglish) {
  QString tab, build;
  QTimer::singleShot(0, [&] {
    tab = Form1->PageControl1->tabText(0);
    build = DisparityPageOf(*Form1).Map->BuildButton->text();
    Form1->close();
  });

  RunMainWindow(ParseCommandLine({"--lang", "en"}));
  app::InstallLanguage("");

  EXPECT_EQ(QString("Stereo pair"), tab);
  EXPECT_EQ(QString("Build the map"), build);
}

TEST(CommandLine, AnswersHelpVersionAndMisuseWithoutAWindow) {
  const auto help = testing::runProcess(STEREOPROBE_EXE, {"--help"});
  const auto version = testing::runProcess(STEREOPROBE_EXE, {"--version"});
  const auto unknown = testing::runProcess(STEREOPROBE_EXE, {"--frobnicate"});
  const auto three = testing::runProcess(STEREOPROBE_EXE, {"-platform", "offscreen", "a", "b", "c"});
  const auto language = testing::runProcess(STEREOPROBE_EXE, {"--lang", "de"});
  const auto noLanguage = testing::runProcess(STEREOPROBE_EXE, {"--lang"});

  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.out.rfind("Usage: stereoprobe [OPTIONS] [LEFT [RIGHT] | SCENE]\n", 0));
  EXPECT_EQ("", help.err);
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ("stereoprobe " STEREOPROBE_VERSION "\n", version.out);
  EXPECT_EQ(2, unknown.exitCode);
  EXPECT_EQ("", unknown.out);
  EXPECT_EQ(0u, unknown.err.rfind("stereoprobe: unknown option --frobnicate\nUsage:", 0));
  EXPECT_EQ(2, three.exitCode);
  EXPECT_EQ(0u, three.err.rfind("stereoprobe: at most two frames", 0));
  EXPECT_EQ(2, language.exitCode);
  EXPECT_EQ(0u, language.err.rfind("stereoprobe: --lang de: ru or en\n", 0));
  EXPECT_EQ(2, noLanguage.exitCode);
  EXPECT_EQ(0u, noLanguage.err.rfind("stereoprobe: --lang needs ru or en\n", 0));
}

}  // namespace
}  // namespace stereoprobe::gui
