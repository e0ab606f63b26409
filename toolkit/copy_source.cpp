/*
 * Adds click-to-focus and the copy key to a widget through an event filter, without subclassing
 * it.
 */
#include "toolkit/copy_source.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>

#include "toolkit/dispatch.h"

namespace {

class CopySource : public QObject {
 public:
  // The control becomes the filter's parent and so deletes it, which is why MakeCopyable keeps no
  // pointer.
  CopySource(QWidget* control, std::function<QString()> text)
      : QObject(control), m_control(control), m_text(std::move(text)) {
    control->setFocusPolicy(Qt::ClickFocus);
    control->installEventFilter(this);
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_control) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      m_control->setFocus(Qt::MouseFocusReason);
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      // The text is asked for at the moment of copying, so it reflects the current contents. An
      // exception from it leaves the clipboard as it was.
      Dispatch([this] { QApplication::clipboard()->setText(m_text()); });
      // The copy key ends here; the mouse press above goes on to the control's own handling.
      return true;
    }
    return false;
  }

  QWidget* m_control;
  std::function<QString()> m_text;
};

}  // namespace

void MakeCopyable(QWidget* control, std::function<QString()> text) { new CopySource(control, std::move(text)); }
