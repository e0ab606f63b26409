#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the window's modal dialogs from inside their own event loops, as a user would: the
// GUI tests, the window benchmark and the screenshot tool all choose files and read error boxes
// this one way.
namespace stereoprobe::automation {

// Answers the first modal widget for which `answer` returns true; stops looking when destroyed.
class ModalAnswer {
 public:
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;
  ~ModalAnswer();
  bool answered() const { return m_answered; }

 protected:
  ModalAnswer() = default;
  void listen(std::function<bool(QWidget*)> answer);

 private:
  QTimer m_poll;
  bool m_answered = false;
};

// Chooses `path` in the next open- or save-file dialog and confirms it, as its Open (Save)
// button does. `beforeConfirm`, when given, runs just before: the moment the user's choice ends.
class FileChoice : public ModalAnswer {
 public:
  explicit FileChoice(const QString& path, std::function<void()> beforeConfirm = {});
};

// Reads the next error box and presses its OK button.
class ErrorBox : public ModalAnswer {
 public:
  ErrorBox();
  QString text() const { return m_text; }
  QString title() const { return m_title; }
  QMessageBox::Icon icon() const { return m_icon; }

 private:
  QString m_text;
  QString m_title;
  QMessageBox::Icon m_icon = QMessageBox::NoIcon;
};

}  // namespace stereoprobe::automation
