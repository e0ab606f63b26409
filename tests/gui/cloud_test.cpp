// The page "3D": the point cloud of the shown map, drawn with OpenGL (Mesa's software renderer
// on a virtual X display in the test run), turned by the pointer and brought back by
// "Исходный вид".

#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/orbit_camera.h"
#include "engine/depth.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

constexpr QRgb kGround = 0xFF20242A;  // the view's empty background

// A 192 x 128 scene, disparities up to 24: a cloud of some twenty thousand points.
std::string writeScene(const testing::TempDir& dir) {
  const std::string folder = dir.path("scene");
  samples::writeSceneFolder(folder, {.width = 192, .height = 128, .maxDisparity = 24});
  return folder;
}

// The scene opened and its map built, then the page "3D" shown and its first picture drawn.
struct CloudWindow {
  testing::TempDir dir;
  std::unique_ptr<TForm1> form = showWindow();
  TCloudPage* page = nullptr;

  CloudWindow() {
    TDisparityPage& disparity = showDisparityPage(*form);
    {
      FileChoice choice(QString::fromStdString(writeScene(dir)));
      clickCentre(disparity.Scene->OpenSceneButton);
    }
    if (!buildMap(disparity)) return;
    page = &showCloudPage(*form);
  }
  TPointCloudView& view() const { return *page->CloudView; }
};

QImage picture(TPointCloudView& view) {
  EXPECT_TRUE(view.isValid()) << "no OpenGL context";
  return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

std::set<QRgb> coloursOf(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) | 0xFF000000);
  }
  return colours;
}

// Every pixel with a depth in the shown map, by the engine's own rule.
size_t pixelsWithDepth(const TForm1& form) {
  const auto& map = *form.Study.shownMap();
  size_t count = 0;
  for (float z : engine::depthMap(map.disparity, map.width, map.height, *form.Study.calibration()->camera)) {
    count += std::isfinite(z) ? 1 : 0;
  }
  return count;
}

TEST(CloudPage, DrawsEveryPointOfTheMapInTheLeftFramesColours) {
  const CloudWindow window;
  ASSERT_NE(nullptr, window.page);
  TPointCloudView& view = window.view();

  const QImage shown = picture(view);

  const size_t expected = pixelsWithDepth(*window.form);
  ASSERT_GT(expected, 10000u);
  EXPECT_EQ(expected, view.PointCount());
  EXPECT_EQ(expected, view.DrawnPoints());
  EXPECT_TRUE(window.page->CloudInfo->Caption().contains("mm")) << window.page->CloudInfo->Caption().toStdString();
  // The points keep their colours exactly (bytes in, bytes out): every colour drawn is the
  // background's or one of the left frame's, and hundreds of the frame's show.
  std::set<QRgb> frame;
  const QImage left(QString::fromStdString(window.dir.path("scene/im0.png")));
  for (QRgb colour : coloursOf(left.convertToFormat(QImage::Format_RGB32))) frame.insert(colour);
  const std::set<QRgb> drawn = coloursOf(shown);
  size_t fromFrame = 0;
  std::vector<QRgb> foreign;
  for (QRgb colour : drawn) {
    if (colour == kGround) continue;
    if (frame.count(colour)) {
      ++fromFrame;
    } else {
      foreign.push_back(colour);
    }
  }
  EXPECT_TRUE(foreign.empty()) << foreign.size() << " colours not in the frame, the first "
                               << std::hex << (foreign.empty() ? 0 : foreign[0]);
  EXPECT_GT(fromFrame, 100u);
}

void send(QWidget& view, QWheelEvent event) { QCoreApplication::sendEvent(&view, &event); }

TEST(CloudPage, EveryGestureChangesThePictureAndResetBringsItBack) {
  struct Gesture {
    const char* name;
    Qt::MouseButton button;  // NoButton: the wheel
    Qt::KeyboardModifiers modifiers;
    QPoint step;
  } const kGestures[] = {
      {"orbit", Qt::LeftButton, {}, {60, 25}},
      {"pan with Shift", Qt::LeftButton, Qt::ShiftModifier, {40, -30}},
      {"pan with the right button", Qt::RightButton, {}, {-50, 20}},
      {"zoom", Qt::NoButton, {}, {0, 240}},
  };
  const CloudWindow window;
  ASSERT_NE(nullptr, window.page);
  TPointCloudView& view = window.view();
  const QImage home = picture(view);

  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    const QPoint centre = view.rect().center();
    QWindow* top = view.window()->windowHandle();
    const QPoint start = view.mapTo(view.window(), centre);
    if (g.button == Qt::NoButton) {
      send(view, QWheelEvent(centre, view.mapToGlobal(centre), {}, g.step, Qt::NoButton, {}, Qt::NoScrollPhase, false));
      EXPECT_TRUE(view.Moving());
      QTRY_VERIFY(!view.Moving());
    } else {
      QTest::mousePress(top, g.button, g.modifiers, start);
      for (int k = 1; k <= 4; ++k) QTest::mouseMove(top, start + g.step * k / 4);
      EXPECT_TRUE(view.Moving());
      QTest::mouseRelease(top, g.button, g.modifiers, start + g.step);
      EXPECT_FALSE(view.Moving());
    }

    const QImage moved = picture(view);
    EXPECT_EQ(view.PointCount(), view.DrawnPoints());  // at rest, the whole cloud again
    EXPECT_NE(home, moved);

    clickCentre(window.page->ResetViewButton);
    EXPECT_EQ(home, picture(view));
  }
}

// Where a point of the cloud shows in the view, in widget pixels from its top left.
QPointF onScreen(const TPointCloudView& view, const Vec3& point) {
  const OrbitCamera& camera = view.Camera();
  const Matrix4 m = viewProjection(camera, double(view.width()) / view.height(), {1e-3, 1e9});
  const auto row = [&](int r) { return m[0 * 4 + r] * point[0] + m[1 * 4 + r] * point[1] + m[2 * 4 + r] * point[2] + m[3 * 4 + r]; };
  const double w = row(3);
  return {(row(0) / w + 1) / 2 * view.width(), (1 - row(1) / w) / 2 * view.height()};
}

// A pan carries the point the view turned around along with the pointer; an orbit keeps that
// point where it was and turns the rest about it, so a nearer point moves.
TEST(CloudPage, APanMovesThePictureWithThePointerAndAnOrbitTurnsIt) {
  struct Gesture {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    QPoint step;
    bool pan;
  } const kGestures[] = {
      {"pan with Shift", Qt::LeftButton, Qt::ShiftModifier, {40, -30}, true},
      {"pan with the right button", Qt::RightButton, {}, {-50, 20}, true},
      {"orbit", Qt::LeftButton, {}, {60, 0}, false},
  };
  const CloudWindow window;
  ASSERT_NE(nullptr, window.page);
  TPointCloudView& view = window.view();

  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    const Vec3 pivot = view.Camera().target;
    const Vec3 nearer = {pivot[0], pivot[1], pivot[2] / 2};
    const QPointF pivotBefore = onScreen(view, pivot);
    const QPointF nearerBefore = onScreen(view, nearer);
    QWindow* top = view.window()->windowHandle();
    const QPoint start = view.mapTo(view.window(), view.rect().center());

    QTest::mousePress(top, g.button, g.modifiers, start);
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(top, start + g.step * k / 4);
    QTest::mouseRelease(top, g.button, g.modifiers, start + g.step);

    const QPointF pivotMoved = onScreen(view, pivot) - pivotBefore;
    const QPointF nearerMoved = onScreen(view, nearer) - nearerBefore;
    if (g.pan) {
      EXPECT_NEAR(g.step.x(), pivotMoved.x(), 0.5);
      EXPECT_NEAR(g.step.y(), pivotMoved.y(), 0.5);
    } else {
      EXPECT_NEAR(0, pivotMoved.x(), 0.5);
      EXPECT_NEAR(0, pivotMoved.y(), 0.5);
      // The cloud turns as if held by the pointer: its near side goes the way of the drag.
      EXPECT_GT(nearerMoved.x(), 10);
    }
    clickCentre(window.page->ResetViewButton);
  }
}

// The cloud is of the map shown: a map built again with a check that drops estimates, then the
// first run picked in the runs table again.
TEST(CloudPage, FollowsARebuiltMapAndARunPickedInTheTable) {
  const CloudWindow window;
  ASSERT_NE(nullptr, window.page);
  const size_t first = window.view().PointCount();
  TDisparityPage& disparity = showDisparityPage(*window.form);
  clickCentre(disparity.Options->LeftRightCheck);
  ASSERT_TRUE(buildMap(disparity));

  showCloudPage(*window.form);
  const size_t checked = window.view().PointCount();
  showDisparityPage(*window.form);
  clickOn(disparity.Map->RunsGrid->viewport(), disparity.Map->RunsGrid->CellRect(0, 0).center());
  showCloudPage(*window.form);

  EXPECT_EQ(pixelsWithDepth(*window.form), window.view().PointCount());
  EXPECT_EQ(first, window.view().PointCount());
  EXPECT_LT(checked, first);
}

TEST(CloudPage, SaysWhyThereIsNoCloud) {
  const CloudWindow window;
  ASSERT_NE(nullptr, window.page);

  window.form->Study.setCalibration(std::nullopt);
  QTRY_COMPARE(window.view().PointCount(), 0u);
  EXPECT_TRUE(window.page->CloudInfo->Caption().startsWith("Нет калибровки"))
      << window.page->CloudInfo->Caption().toStdString();

  // A new left frame makes the map one of other frames.
  showFirstPage(*window.form);
  loadThroughDialog(*window.form, Side::Left, QString::fromStdString(window.dir.path("scene/im1.png")));
  showCloudPage(*window.form);
  QTRY_VERIFY(window.page->CloudInfo->Caption().startsWith("Карты нет"));
  EXPECT_EQ(0u, window.view().PointCount());
  EXPECT_EQ(QRgb(kGround), picture(window.view()).pixel(5, 5));
}

}  // namespace
}  // namespace stereoprobe::gui
