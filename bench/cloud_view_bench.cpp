// The 3-D view's frames: the generator's 1282 x 1110 scene as a point cloud (its ground truth
// as the map, every known pixel a point: about 1.4 million), drawn by the page's own view, alone
// in a window of the page's design size and of a maximised window's. OpenGL needs a display:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" build/bin/stereoprobe_cloud_bench
// which draws with Mesa's software renderer (llvmpipe), the slowest OpenGL a user may have.
// Counters: fps = frames a second; points = points a frame drew (the moving view draws a
// spread-out part of them to stay smooth).
#include <benchmark/benchmark.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cloud_points.h"
#include "core/orbit_camera.h"
#include "engine/depth.h"
#include "toolkit/point_cloud_view.h"
#include "tools/samples/scene.h"
#include "tools/samples/scene_folder.h"

namespace {

using namespace stereoprobe;

constexpr int32_t kWidth = 1282;
constexpr int32_t kHeight = 1110;
constexpr int kFrameWaitMilliseconds = 5000;

struct Cloud {
  std::vector<CloudPoint> points;
  OrbitCamera home;
};

// The scene's camera as its calib.txt states it: focal length the width, principal point in
// the middle, 100 mm baseline.
const Cloud& cloud() {
  static const Cloud instance = [] {
    const samples::StereoScene scene = samples::stereoScene({.width = kWidth, .height = kHeight, .maxDisparity = 159});
    const engine::Camera camera{.focal = kWidth, .cx = kWidth / 2.0, .cy = kHeight / 2.0,
                                .baseline = samples::kSceneBaselineMm, .doffs = 0};
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const samples::Rgb c = scene.left.at(x, y);
        rgb.insert(rgb.end(), {c.red, c.green, c.blue});
      }
    }
    Cloud made;
    made.points = spreadOut(engine::pointCloud(scene.groundTruth, kWidth, kHeight, camera, rgb));
    made.home = homeCamera(cloudExtentOf(made.points).medianDepth, fieldOfViewOf(kHeight, camera.focal));
    return made;
  }();
  return instance;
}

// A view of the cloud in a window of its own, shown and drawn once; none (and the benchmark
// skipped, saying why) where it cannot be drawn.
std::unique_ptr<TPointCloudView> shownView(benchmark::State& state) {
  if (!TPointCloudView::Available()) {
    state.SkipWithError("no OpenGL on this platform: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    return nullptr;
  }
  auto view = std::make_unique<TPointCloudView>(nullptr);
  view->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  view->SetPoints(cloud().points, cloud().home);
  view->show();
  QSignalSpy drawn(view.get(), &QOpenGLWidget::frameSwapped);
  if (!QTest::qWaitForWindowExposed(view.get()) || (drawn.empty() && !drawn.wait(kFrameWaitMilliseconds))) {
    state.SkipWithError("the view did not draw");
    return nullptr;
  }
  return view;
}

void report(benchmark::State& state, const TPointCloudView& view, int64_t frames, int64_t points) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["points"] = frames ? static_cast<double>(points) / static_cast<double>(frames) : 0;
  state.counters["cloud"] = view.PointCount();
}

// A drag that orbits the view: one pointer move a frame, each frame waited for.
void BM_CloudOrbitDrag(benchmark::State& state) {
  const std::unique_ptr<TPointCloudView> view = shownView(state);
  if (!view) return;
  QWindow* window = view->windowHandle();
  QPoint at = view->rect().center();
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QSignalSpy drawn(view.get(), &QOpenGLWidget::frameSwapped);
  int step = 0;
  const auto move = [&] {
    // Back and forth, 40 frames each way, so that the view never turns far from the scene.
    at += QPoint((step++ / 40) % 2 == 0 ? 3 : -3, 0);
    // The move's own event processing may already draw the frame.
    const qsizetype before = drawn.size();
    QTest::mouseMove(window, at);
    return drawn.size() > before || drawn.wait(kFrameWaitMilliseconds);
  };
  for (int warm = 0; warm < 10; ++warm) move();  // the budget settles in a few frames
  int64_t frames = 0, points = 0;
  for (auto _ : state) {
    if (!move()) {
      state.SkipWithError("a frame was not drawn");
      break;
    }
    ++frames;
    points += view->DrawnPoints();
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  report(state, *view, frames, points);
}

// The view at rest: every point, one frame after another.
void BM_CloudWholeFrame(benchmark::State& state) {
  const std::unique_ptr<TPointCloudView> view = shownView(state);
  if (!view) return;
  QSignalSpy drawn(view.get(), &QOpenGLWidget::frameSwapped);
  int64_t frames = 0, points = 0;
  for (auto _ : state) {
    view->update();
    if (!drawn.wait(kFrameWaitMilliseconds)) {
      state.SkipWithError("a frame was not drawn");
      break;
    }
    ++frames;
    points += view->DrawnPoints();
  }
  report(state, *view, frames, points);
}

// The page's view at the window's design size, and in a window maximised on a 1600 x 1200 screen.
BENCHMARK(BM_CloudOrbitDrag)->Args({992, 496})->Args({1584, 1100})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_CloudWholeFrame)->Args({992, 496})->Args({1584, 1100})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
