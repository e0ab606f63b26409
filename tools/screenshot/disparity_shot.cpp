#include "tools/screenshot/disparity_shot.h"

#include <QApplication>
#include <QTest>

#include "app/disparity_page.h"
#include "tools/screenshot/user_actions.h"

namespace stereoprobe::screenshot {

namespace {

// A pixel of the scene's far wall, in the left image at its load scale (1 for 640 pixels): its
// curve has one clear dip at the true disparity among the rivals' hills.
constexpr QPoint kLeftAim{300, 150};
constexpr int kRadius = 3;
constexpr int kMaxDisparity = 95;  // a little beyond the scene's nearest point
constexpr QPoint kPointerOverMap{230, 170};
constexpr int kBuildMilliseconds = 120000;

void typeInto(QWidget* box, int value) {
  clickCentre(box);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::number(value));
  QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

int drawDisparityPage(TForm1& form, const QString& left, const QString& right,
                      const QString& truth, const QString& out) {
  if (!chooseFile(form.Button1, left) || !chooseFile(form.Button2, right)) return 1;
  // The offscreen platform does not give the activation back when a dialog closes; the
  // window's keys need it.
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) return 1;
  clickCentre(form.CSpinEdit1);
  for (int step = 0; step < kRadius; ++step) QTest::keyClick(form.CSpinEdit1, Qt::Key_Up);
  aim(form.Image1, kLeftAim);

  TDisparityPage& page = DisparityPageOf(form);
  showPage(form, page.Sheet);
  typeInto(page.Options->MaxDisparityBox, kMaxDisparity);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
  if (!chooseFile(page.Map->TruthButton, truth)) return 1;
  clickCentre(page.Map->BuildButton);
  if (!QTest::qWaitFor([&] { return !page.Map->CancelButton->isEnabled(); }, kBuildMilliseconds) ||
      page.Map->MapImage->Picture().isNull()) {
    fail("the map was not built");
    return 1;
  }
  QTest::mouseMove(form.windowHandle(), page.Map->MapImage->mapTo(&form, kPointerOverMap));
  QTest::qWait(50);  // the pointer's readout and the last repaint

  if (!form.grab().save(out, "PNG")) {
    fail("cannot write the picture");
    return 1;
  }
  return 0;
}

}  // namespace stereoprobe::screenshot
