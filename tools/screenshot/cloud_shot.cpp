#include "tools/screenshot/cloud_shot.h"

#include <QTest>
#include <QWheelEvent>

#include "app/cloud_page.h"
#include "app/disparity_page.h"
#include "tools/screenshot/user_actions.h"

namespace stereoprobe::screenshot {

namespace {

constexpr int kCensusItem = 1;
constexpr int kEightPathsItem = 2;
constexpr int kBuildMilliseconds = 120000;
constexpr int kRestMilliseconds = 5000;
// A drag from the view's centre: a sixth of a turn to the side and a little from above, enough
// for the scene's planes to stand apart in depth.
constexpr QPoint kOrbit{-90, 30};
constexpr int kBackOffDegrees = -30;  // two wheel notches toward the user: more of the scene

bool openScene(TDisparityPage& page, const QString& folder) {
  return chooseFile(page.Scene->OpenSceneButton, folder) && page.Scene->OpenSceneButton->isEnabled();
}

}  // namespace

int drawCloudPage(TForm1& form, const QString& sceneFolder, const QString& out) {
  TDisparityPage& page = DisparityPageOf(form);
  showPage(form, page.Sheet);
  if (!openScene(page, sceneFolder) || !form.Study.calibration()) {
    fail("the scene was not opened");
    return 1;
  }
  page.Options->CostBox->SetItemIndex(kCensusItem);
  page.Options->AggregationBox->SetItemIndex(kEightPathsItem);
  clickCentre(page.Map->BuildButton);
  if (!QTest::qWaitFor([&] { return !page.Map->CancelButton->isEnabled(); }, kBuildMilliseconds) ||
      !form.Study.shownMap()) {
    fail("the map was not built");
    return 1;
  }

  TCloudPage& cloud = CloudPageOf(form);
  showPage(form, cloud.Sheet);
  TPointCloudView* view = cloud.CloudView;
  if (!QTest::qWaitFor([&] { return view->isValid(); }, kRestMilliseconds) || view->PointCount() == 0) {
    fail("the point cloud is not drawn (no OpenGL on this display?)");
    return 1;
  }
  const QPoint start = view->mapTo(&form, view->rect().center());
  QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, start);
  for (int step = 1; step <= 8; ++step) QTest::mouseMove(form.windowHandle(), start + kOrbit * step / 8);
  QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, start + kOrbit);
  QWheelEvent backOff(view->rect().center(), view->mapToGlobal(view->rect().center()), {}, {0, kBackOffDegrees * 8},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view, &backOff);
  if (!QTest::qWaitFor([&] { return !view->Moving(); }, kRestMilliseconds)) return 1;
  QTest::qWait(100);  // the last frame, drawn whole at rest

  if (!form.grab().save(out, "PNG")) {
    fail("cannot write the picture");
    return 1;
  }
  return 0;
}

}  // namespace stereoprobe::screenshot
