#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "app/unit1.h"
#include "core/stereo_pair.h"
#include "core/view_geometry.h"
#include "tools/automation/modal_answer.h"
#include "tools/samples/random_dot.h"

// Drives the real window the way a user does: pointer events go to the window and reach
// whatever control lies under the pointer (a shown sight included), keys go to the focus,
// modal dialogs are answered from inside their own event loop, the timer ticks for real.
namespace stereoprobe::gui {

// A new main window, shown and active, in its start-up state.
std::unique_ptr<TForm1> showWindow();

// Pointer events at `at`, in the control's own coordinates.
void moveOver(QWidget* control, QPoint at);
void pressOn(QWidget* control, QPoint at);
void releaseOn(QWidget* control, QPoint at);
void clickOn(QWidget* control, QPoint at);
void clickCentre(QWidget* control);
// Moves the pointer to `at` and clicks there: the way the user aims a frame.
void aimAt(TImage* image, QPoint at);

// Drags local files over a control and drops them there, through Qt's own delivery: the
// events go to the deepest widget under the point and travel up to whoever accepts drops.
// False when the control would not take them.
bool dropOn(QWidget* control, const QStringList& files);

// Opens the control's context menu with a right click and chooses `item` in it, as the user's
// pointer and Enter would.
void chooseInContextMenu(QWidget* control, const QString& item);

// Waits for real timer ticks until the sight is shown (or hidden), then holds it so: the blink
// timer stops until the next wait, so a tick under load cannot flip the sight between the wait
// and the test's next grab or click. False after two blinks.
bool waitForSight(TImage* sight, bool shown);

// Dialogs are answered the one way every driver of the window answers them.
using automation::ErrorBox;
using automation::ModalAnswer;
using automation::FileChoice;

// A random-dot pair of the given size with a square a quarter of its smaller side.
samples::StereoImages dots(int32_t width, int32_t height);
// Writes the same pixels as a PNG file, which only Qt's readers take; gives `path` back, or ""
// when it could not be written.
std::string writePng(const std::string& path, const samples::Image& picture);

// Presses the side's load button and chooses `path` in the dialog.
void loadThroughDialog(TForm1& form, Side side, const QString& path);

// Every text, caption, position, size and picture of the window's controls (not the sights'
// visibility, which the timer owns), by control name.
std::map<QString, QString> snapshot(TForm1& form);
// The names whose entries differ between two snapshots.
std::vector<QString> changedBetween(const std::map<QString, QString>& before,
                                    const std::map<QString, QString>& after);

// Selects all of the spin edit's text and replaces it with `text` in one change (a paste; an
// empty text deletes the selection).
void replaceRadiusText(TForm1& form, const QString& text);

// The same pair the window should hold, loaded by the core alone: the expected tables.
class ExpectedPair {
 public:
  ExpectedPair();
  void load(const QString& path, Side side);
  QString table(FramePoint left, FramePoint right, int32_t radius) const;

 private:
  PairPtr m_pair;
};

}  // namespace stereoprobe::gui
