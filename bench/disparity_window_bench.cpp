// The map of the page "Диспаратность" built through the window, against the engine alone on the
// same frames and parameters (goal: at most 1.1 x), and the window's answer to the user while
// a build runs: the first page's pointer readout (goal: within 50 ms) and a cancel (goal: the
// worker gone within 100 ms). Real events on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/disparity_page.h"
#include "app/program.h"
#include "app/unit1.h"
#include "core/view_geometry.h"
#include "engine/pair_view.h"
#include "engine/snapshot.h"
#include "toolkit/application.h"
#include "tools/automation/modal_answer.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe;

constexpr int32_t kWidth = 1282;
constexpr int32_t kHeight = 1110;
constexpr int32_t kMaxDisparity = 159;  // 160 disparities from 0
constexpr int32_t kRadius = 4;
constexpr int kBuildMilliseconds = 600000;

const std::array<QString, 2>& benchPair() {
  static const std::array<QString, 2> paths = [] {
    const samples::StereoImages images =
        samples::randomDotPair({.width = kWidth, .height = kHeight, .squareSize = 400});
    const auto folder = std::filesystem::temp_directory_path();
    const std::string left = (folder / "stereoprobe-map-bench-left.bmp").string();
    const std::string right = (folder / "stereoprobe-map-bench-right.bmp").string();
    samples::writeFile(left, samples::encodeBmp(images.left));
    samples::writeFile(right, samples::encodeBmp(images.right));
    return std::array<QString, 2>{QString::fromStdString(left), QString::fromStdString(right)};
  }();
  return paths;
}

void click(QWidget* control, QPoint at) {
  QTest::mouseClick(control->window()->windowHandle(), Qt::LeftButton, {},
                    control->mapTo(control->window(), at));
}

void clickCentre(QWidget* control) { click(control, control->rect().center()); }

void load(TButton* button, const QString& path) {
  const automation::FileChoice choice(path);
  clickCentre(button);
}

void typeInto(QWidget* box, int value) {
  clickCentre(box);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::number(value));
  QTest::keyClick(box, Qt::Key_Return);
}

void showPage(TForm1& form, QWidget* page) {
  QTabBar* tabs = form.PageControl1->tabBar();
  click(tabs, tabs->tabRect(form.PageControl1->indexOf(page)).center());
}

// The window with the pair loaded, radius and range set on the page, the page shown.
std::unique_ptr<TForm1> windowReadyToBuild() {
  auto form = NewMainWindow();
  form->show();
  form->activateWindow();
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  load(form->Button1, benchPair()[0]);
  load(form->Button2, benchPair()[1]);
  form->CSpinEdit1->SetText(QString::number(kRadius));
  showPage(*form, DisparityPageOf(*form).Sheet);
  typeInto(DisparityPageOf(*form).Options->MaxDisparityBox, kMaxDisparity);
  return form;
}

engine::MatchParams benchParams() {
  engine::MatchParams params;
  params.radius = kRadius;
  params.maxDisparity = kMaxDisparity;
  return params;
}

// The same work as the window asks for: the map with the winners' costs and peak ratios.
void BM_MapEngineAlone(benchmark::State& state) {
  const auto form = windowReadyToBuild();
  const engine::MatchParams params = benchParams();
  engine::Extras extras;
  extras.winnerCosts = true;
  extras.peakRatios = true;
  for (auto _ : state) {
    const engine::Outcome outcome = engine::computeDisparity(
        engine::StereoSnapshot::take(engine::sampleViewOf(form->StereoPair(), Side::Left),
                                     engine::sampleViewOf(form->StereoPair(), Side::Right)),
        params, extras, {}, nullptr);
    if (!std::holds_alternative<engine::DisparityResult>(outcome)) state.SkipWithError("no map");
  }
}
BENCHMARK(BM_MapEngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the click on "build the map" to the map shown in its view.
void BM_MapThroughTheWindow(benchmark::State& state) {
  const auto form = windowReadyToBuild();
  TDisparityPage& page = DisparityPageOf(*form);
  for (auto _ : state) {
    clickCentre(page.Map->BuildButton);
    if (!QTest::qWaitFor([&] { return !page.Map->CancelButton->isEnabled(); }, kBuildMilliseconds)) {
      state.SkipWithError("the map was not built");
    }
    page.Map->MapImage->repaint();
  }
  if (!page.Map->MapStateLabel->Caption().endsWith("r 4, d 0..159")) state.SkipWithError("other parameters");
}
BENCHMARK(BM_MapThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// While a build runs, the pointer moves over the first page's left image, each move posted to
// the event loop as the window system would: the time until the readout shows the new pixel.
// Counters: the mean and the worst latency over the moves of one build, in milliseconds.
void BM_PointerReadoutDuringABuild(benchmark::State& state) {
  const auto form = windowReadyToBuild();
  TDisparityPage& page = DisparityPageOf(*form);
  double worst = 0;
  double sum = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    clickCentre(page.Map->BuildButton);
    showPage(*form, form->TabSheet1);
    for (int step = 0; page.Map->CancelButton->isEnabled(); ++step) {
      const QPoint inImage(100 + step % 200, 120);
      const QPoint at = form->Image1->mapTo(form.get(), inImage);
      const QString expected = QString::number(
          pointerToFrame(inImage.x(), inImage.y(), scaleOf(form->StereoPair(), Side::Left), kHeight).x);
      QElapsedTimer latency;
      latency.start();
      QTimer::singleShot(0, form.get(), [&] { QTest::mouseMove(form->windowHandle(), at); });
      while (form->Edit2->Text() != expected) QCoreApplication::processEvents();
      const double milliseconds = latency.nsecsElapsed() * 1e-6;
      worst = std::max(worst, milliseconds);
      sum += milliseconds;
      ++moves;
      QTest::qWait(5);  // a pointer moving at a user's pace, not flooding the loop
    }
    showPage(*form, page.Sheet);
  }
  state.counters["readout_mean_ms"] = moves > 0 ? sum / moves : 0;
  state.counters["readout_worst_ms"] = worst;
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_PointerReadoutDuringABuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// From the click on "cancel the map" to the worker thread free again.
void BM_CancelABuild(benchmark::State& state) {
  const auto form = windowReadyToBuild();
  TDisparityPage& page = DisparityPageOf(*form);
  for (auto _ : state) {
    state.PauseTiming();
    clickCentre(page.Map->BuildButton);
    QTest::qWait(100);  // well under way
    state.ResumeTiming();
    clickCentre(page.Map->CancelButton);
    while (QThreadPool::globalInstance()->activeThreadCount() > 0) QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_CancelABuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
