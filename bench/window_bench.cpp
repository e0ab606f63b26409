// The window's responsiveness on the largest frames, through real events on Qt's offscreen
// platform: an aiming click at radius 10 (click event to the new table in Label6), and a load
// (the dialog's OK to the picture shown).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/unit1.h"
#include "toolkit/application.h"
#include "tools/automation/modal_answer.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe;


// Two 2048 x 1536 frames of a random-dot pair, written once per run into the temporary folder.
const std::array<QString, 2>& largestPair() {
  static const std::array<QString, 2> paths = [] {
    const samples::StereoImages images =
        samples::randomDotPair({.width = 2048, .height = 1536, .squareSize = 512});
    const auto folder = std::filesystem::temp_directory_path();
    const std::string left = (folder / "stereoprobe-window-bench-left.bmp").string();
    const std::string right = (folder / "stereoprobe-window-bench-right.bmp").string();
    samples::writeFile(left, samples::encodeBmp(images.left));
    samples::writeFile(right, samples::encodeBmp(images.right));
    return std::array<QString, 2>{QString::fromStdString(left), QString::fromStdString(right)};
  }();
  return paths;
}

// Presses the side's load button and chooses path in the dialog, from inside the dialog's own
// event loop. Gives the nanoseconds from the press of OK to the picture painted.
int64_t loadThroughDialog(TForm1& form, Side side, const QString& path) {
  QElapsedTimer sinceOk;
  const automation::FileChoice choice(path, [&sinceOk] { sinceOk.start(); });
  TButton* button = side == Side::Left ? form.Button1 : form.Button2;
  QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                    button->mapTo(&form, button->rect().center()));
  TImage* image = side == Side::Left ? form.Image1 : form.Image2;
  image->repaint();
  return sinceOk.isValid() ? sinceOk.nsecsElapsed() : -1;
}

std::unique_ptr<TForm1> windowWithLargestPair() {
  auto form = NewMainWindow();
  form->show();
  form->activateWindow();
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  loadThroughDialog(*form, Side::Left, largestPair()[0]);
  loadThroughDialog(*form, Side::Right, largestPair()[1]);
  return form;
}

void BM_AimingClickRadius10(benchmark::State& state) {
  const auto form = windowWithLargestPair();
  form->CSpinEdit1->SetText("10");
  QWindow* window = form->windowHandle();
  // Two aims 40 screen pixels apart: each stays in view when the other is centred, and neither
  // lies under the sight that the other one placed.
  const QPoint aims[] = {form->Image1->mapTo(form.get(), QPoint(200, 150)),
                         form->Image1->mapTo(form.get(), QPoint(240, 170))};
  int64_t clicks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QPoint at = aims[clicks++ % 2];
    QTest::mouseMove(window, at);
    const QString before = form->Label6->Caption();
    state.ResumeTiming();

    QTest::mouseClick(window, Qt::LeftButton, {}, at);

    if (form->Label6->Caption() == before) state.SkipWithError("the table did not change");
  }
}
BENCHMARK(BM_AimingClickRadius10)->Unit(benchmark::kMillisecond);

void BM_LoadFrame2048x1536ThroughTheWindow(benchmark::State& state) {
  const auto form = windowWithLargestPair();
  int64_t loads = 0;
  for (auto _ : state) {
    const int64_t nanoseconds = loadThroughDialog(*form, Side::Left, largestPair()[loads++ % 2]);
    if (nanoseconds < 0) state.SkipWithError("the dialog was not answered");
    if (form->Label17->Caption() != "2048 >< 1536") state.SkipWithError("the frame was refused");
    state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
  }
}
BENCHMARK(BM_LoadFrame2048x1536ThroughTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
