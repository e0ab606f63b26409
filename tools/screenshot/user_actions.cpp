/*
 * Plays a user's mouse on the shown window: positions inside a control are mapped to its top-level
 * window, whose native handle receives the events. That window must therefore have its handle
 * already.
 */
#include "tools/screenshot/user_actions.h"

#include <QTabBar>
#include <QTest>
#include <cstdio>

#include "tools/automation/modal_answer.h"

namespace stereoprobe::screenshot {

namespace {

QPoint inWindow(QWidget* control, QPoint at) { return control->mapTo(control->window(), at); }

}  // namespace

void click(QWidget* control, QPoint at) {
  QTest::mouseClick(control->window()->windowHandle(), Qt::LeftButton, {}, inWindow(control, at));
}

void clickCentre(QWidget* control) { click(control, control->rect().center()); }

void aim(TImage* image, QPoint at) {
  QTest::mouseMove(image->window()->windowHandle(), inWindow(image, at));
  click(image, at);
}

// Both answering objects are set up before the click, because the dialogs it raises have to be
// dealt with before clickCentre returns. True means only that no error box was answered.
bool chooseFile(TButton* button, const QString& path) {
  const automation::FileChoice choice(path);
  const automation::ErrorBox error;
  clickCentre(button);
  if (error.answered()) {
    std::fprintf(stderr, "stereoprobe-screenshot: %s\n", qPrintable(error.text()));
    return false;
  }
  return true;
}

void showPage(TForm1& form, QWidget* page) {
  QTabBar* tabs = form.PageControl1->tabBar();
  click(tabs, tabs->tabRect(form.PageControl1->indexOf(page)).center());
}

void fail(const char* what) { std::fprintf(stderr, "stereoprobe-screenshot: %s\n", what); }

}  // namespace stereoprobe::screenshot
