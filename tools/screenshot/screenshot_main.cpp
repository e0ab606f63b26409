// stereoprobe-screenshot LEFT.bmp RIGHT.bmp OUT.png
// Starts the real window, loads the two frames through its own open-file dialog, aims both
// frames with pointer events, sets the radius with the Up key, and saves the window as a PNG.
// stereoprobe-screenshot --disparity LEFT.bmp RIGHT.bmp GT.pfm OUT.png
// Draws the page "Диспаратность" instead, with its map built and the ground truth loaded.
// stereoprobe-screenshot --cloud SCENE_FOLDER OUT.png
// Draws the page "3D" with the scene's point cloud (an X display with OpenGL is needed).

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <cstdio>
#include <string_view>

#include "app/program.h"
#include "app/unit1.h"
#include "tools/screenshot/cloud_shot.h"
#include "tools/screenshot/disparity_shot.h"
#include "tools/screenshot/user_actions.h"

namespace {

constexpr int kTwoBlinksMilliseconds = 2000;
// Inside the random-dot square that floats in front: the right frame shows it 3 pixels
// further left, so the table's zero stands in its middle column.
constexpr QPoint kLeftAim{330, 250};
constexpr QPoint kRightAim{327, 250};
constexpr int kRadius = 2;

using stereoprobe::screenshot::aim;
using stereoprobe::screenshot::click;

void load(TButton* button, const QString& path) {
  stereoprobe::screenshot::chooseFile(button, path);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qtApplication(argc, argv);
  const bool disparity = argc == 6 && std::string_view(argv[1]) == "--disparity";
  const bool cloud = argc == 4 && std::string_view(argv[1]) == "--cloud";
  if (argc != 4 && !disparity) {
    std::fprintf(stderr,
                 "usage: stereoprobe-screenshot LEFT.bmp RIGHT.bmp OUT.png\n"
                 "       stereoprobe-screenshot --disparity LEFT.bmp RIGHT.bmp GT.pfm OUT.png\n"
                 "       stereoprobe-screenshot --cloud SCENE_FOLDER OUT.png\n");
    return 2;
  }
  TApplication application;
  Application->Initialize();
  const std::unique_ptr<TForm1> window = NewMainWindow();
  Form1 = window.get();
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) return 1;
  const auto absolute = [](const char* name) { return QFileInfo(QString::fromLocal8Bit(name)).absoluteFilePath(); };
  if (cloud) return stereoprobe::screenshot::drawCloudPage(*Form1, absolute(argv[2]), absolute(argv[3]));
  if (disparity) {
    return stereoprobe::screenshot::drawDisparityPage(*Form1, absolute(argv[2]), absolute(argv[3]),
                                                      absolute(argv[4]), absolute(argv[5]));
  }

  // The dialog resolves a relative name against the folder it shows, not the working folder.
  load(Form1->Button1, QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
  load(Form1->Button2, QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
  if (Form1->Label17->Caption().isEmpty() || Form1->Label18->Caption().isEmpty()) {
    std::fprintf(stderr, "stereoprobe-screenshot: the frames were not loaded\n");
    return 1;
  }
  aim(Form1->Image1, kLeftAim);
  aim(Form1->Image2, kRightAim);
  click(Form1->CSpinEdit1, Form1->CSpinEdit1->rect().center());
  for (int step = 0; step < kRadius; ++step) QTest::keyClick(Form1->CSpinEdit1, Qt::Key_Up);
  // The moment both sights are shown, so the picture marks the aims.
  const bool blinked =
      QTest::qWaitFor([] { return !Form1->Image3->Visible(); }, kTwoBlinksMilliseconds) &&
      QTest::qWaitFor([] { return Form1->Image3->Visible(); }, kTwoBlinksMilliseconds);
  if (!blinked) {
    std::fprintf(stderr, "stereoprobe-screenshot: the sights do not blink\n");
    return 1;
  }

  if (!Form1->grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "stereoprobe-screenshot: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
