// `stereoprobe DIR` with a scene folder: the program opens the scene into its shown window.
// A program of its own: its window is the application's first, so closing it ends the loop.

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/disparity_page.h"
#include "app/program.h"
#include "app/unit1.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

TEST(CommandLine, AFolderOpensTheSceneWithItsRange) {
  const testing::TempDir dir;
  const std::string folder = dir.path("scene");
  samples::writeSceneFolder(folder, {.width = 80, .height = 60, .maxDisparity = 9});
  QString leftLabel;
  int maxDisparity = -1;
  bool calibrated = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitFor([] { return Form1 != nullptr && !Form1->Label18->Caption().isEmpty(); }, 5000));
    leftLabel = Form1->Label17->Caption();
    maxDisparity = DisparityPageOf(*Form1).Options->MaxDisparityBox->Value();
    calibrated = Form1->Study.calibration().has_value();
    Form1->close();
  });
  CommandLine line;
  line.frames = {QString::fromStdString(folder)};

  RunMainWindow(line);

  EXPECT_EQ(QString("80 >< 60"), leftLabel);
  EXPECT_EQ(9, maxDisparity);
  EXPECT_TRUE(calibrated);
}

}  // namespace
}  // namespace stereoprobe::gui
