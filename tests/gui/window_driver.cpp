/*
 * Turns the gui tests' calls into Qt events for a real window, and reads the window's state back
 * for comparison. Pointer helpers translate a control's point into window coordinates and hand it
 * to the native window, so normal hit testing picks the receiver; key and drop helpers address the
 * control itself. Anything that opens a dialog or a menu sets up its answer before the click,
 * because the click may not return until that is closed. State is compared through name-to-text
 * snapshots, and expected tables come from a separate pair that the core loads.
 */
#include "tests/gui/window_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <QTimer>

#include "app/program.h"
#include "core/frame_reader.h"
#include "core/shift_table.h"

namespace stereoprobe::gui {

namespace {

// With the blink timer's 800 ms interval two ticks are due by 1600 ms, which leaves 400 ms to
// spare.
constexpr int kTwoBlinksMilliseconds = 2000;

// The handle exists only once the top-level window has been created natively, so the form must be
// shown before any pointer helper is used.
QWindow* windowOf(QWidget* control) { return control->window()->windowHandle(); }

QPoint inWindow(QWidget* control, QPoint at) { return control->mapTo(control->window(), at); }

}  // namespace

// The outcome of the wait is dropped: a form that does not become active in time is still
// returned.
std::unique_ptr<TForm1> showWindow() {
  auto form = NewMainWindow();
  form->show();
  form->activateWindow();
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  return form;
}

void moveOver(QWidget* control, QPoint at) {
  QTest::mouseMove(windowOf(control), inWindow(control, at));
}

void pressOn(QWidget* control, QPoint at) {
  QTest::mousePress(windowOf(control), Qt::LeftButton, {}, inWindow(control, at));
}

void releaseOn(QWidget* control, QPoint at) {
  QTest::mouseRelease(windowOf(control), Qt::LeftButton, {}, inWindow(control, at));
}

void clickOn(QWidget* control, QPoint at) {
  QTest::mouseClick(windowOf(control), Qt::LeftButton, {}, inWindow(control, at));
}

void clickCentre(QWidget* control) { clickOn(control, control->rect().center()); }

// The move comes first, so handlers that follow the pointer have seen `at` before the button goes
// down.
void aimAt(TImage* image, QPoint at) {
  moveOver(image, at);
  clickOn(image, at);
}

// sendEvent delivers synchronously, so the mime data can live on the stack for both events. A
// refused enter ends the drag without a drop; true means that the enter was accepted, whatever the
// drop then did.
bool dropOn(QWidget* control, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
  data.setUrls(urls);
  const QPointF at = control->rect().center();
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(control, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(control, &drop);
  return true;
}

// The timer has to run before the right click, since it is what answers a menu that keeps the
// click from returning.
void chooseInContextMenu(QWidget* control, const QString& item) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // No popup is open yet; the next tick, 10 ms later, looks again.
    if (menu == nullptr) return;
    poll.stop();
    for (QAction* action : menu->actions()) {
      if (action->text() == item) menu->setActiveAction(action);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll.start();
  QTest::mouseClick(windowOf(control), Qt::RightButton, {}, inWindow(control, control->rect().center()));
}

bool waitForSight(TImage* sight, bool shown) {
  auto* form = dynamic_cast<TForm1*>(sight->window());
  if (form == nullptr) return false;
  TTimer* blink = form->Timer1;
  // An earlier wait leaves the timer stopped, and without ticks the sight would never change.
  blink->SetEnabled(true);
  const bool reached =
      QTest::qWaitFor([&] { return sight->Visible() == shown; }, kTwoBlinksMilliseconds);
  // Checked and stopped with no event in between, so no tick can flip the sight before the
  // test's next grab or click.
  blink->SetEnabled(false);
  return reached;
}

samples::StereoImages dots(int32_t width, int32_t height) {
  samples::RandomDotLayout pattern;
  pattern.width = width;
  pattern.height = height;
  // Integer division: 320 x 240 gives a square of 60.
  pattern.squareSize = std::min(width, height) / 4;
  return samples::randomDotPair(pattern);
}

std::string writePng(const std::string& path, const samples::Image& picture) {
  QImage image(picture.width(), picture.height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      const samples::Rgb dot = picture.at(x, y);
      // Rows are turned over, as QImage counts them from the top: in a picture 240 high, row 0
      // goes to row 239.
      image.setPixel(x, picture.height() - 1 - y, qRgb(dot.red, dot.green, dot.blue));
    }
  }
  if (!image.save(QString::fromStdString(path), "PNG")) return {};
  return path;
}

void loadThroughDialog(TForm1& form, Side side, const QString& path) {
  // Must be in place before the click and stay alive through it, as the dialog opens inside the
  // click.
  FileChoice choice(path);
  clickCentre(side == Side::Left ? form.Button1 : form.Button2);
}

std::map<QString, QString> snapshot(TForm1& form) {
  std::map<QString, QString> state;
  const auto place = [](const TControl& c) {
    return QString("%1,%2 %3x%4").arg(c.Left()).arg(c.Top()).arg(c.Width()).arg(c.Height());
  };
  for (TEdit* edit : form.findChildren<TEdit*>()) state[edit->objectName()] = edit->Text();
  for (TLabel* label : form.findChildren<TLabel*>()) {
    state[label->objectName()] = label->Caption() + " @" + place(*label);
  }
  for (TImage* image : form.findChildren<TImage*>()) {
    // The cache key stands for the pixels, so a picture that is loaded anew can count as changed
    // even if it looks the same.
    state[image->objectName()] =
        place(*image) + " picture " + QString::number(image->Picture().cacheKey());
  }
  for (TScrollBox* box : form.findChildren<TScrollBox*>()) {
    state[box->objectName()] = QString("%1,%2")
                                   .arg(box->HorzScrollBar()->Position())
                                   .arg(box->VertScrollBar()->Position());
  }
  state["CSpinEdit1"] = form.CSpinEdit1->Text();
  return state;
}

std::vector<QString> changedBetween(const std::map<QString, QString>& before,
                                    const std::map<QString, QString>& after) {
  std::vector<QString> changed;
  // The map's order makes the result sorted by name; a name that `before` lacks counts as changed.
  for (const auto& [name, value] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != value) changed.push_back(name);
  }
  return changed;
}

void replaceRadiusText(TForm1& form, const QString& text) {
  QTest::keyClick(form.CSpinEdit1, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(form.CSpinEdit1, Qt::Key_Delete);
    return;
  }
  // Typing would raise one change per character, a paste raises one in all. It overwrites the
  // clipboard's former content.
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(form.CSpinEdit1, Qt::Key_V, Qt::ControlModifier);
}

ExpectedPair::ExpectedPair() : m_pair(allocateZeroedPair()) { initialisePair(*m_pair); }

void ExpectedPair::load(const QString& path, Side side) {
  loadFrame(QFile::encodeName(path).toStdString(), *m_pair, side);
  // Uses FrameWidth as loadFrame leaves it, so the frame is loaded first.
  scaleOf(*m_pair, side) = loadScale(m_pair->FrameWidth);
}

QString ExpectedPair::table(FramePoint left, FramePoint right, int32_t radius) const {
  return QString::fromStdString(shiftTableText(compareNeighbourhoods(*m_pair, left, right, radius)));
}

}  // namespace stereoprobe::gui
