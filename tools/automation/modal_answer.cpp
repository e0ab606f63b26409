#include "tools/automation/modal_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace stereoprobe::automation {

namespace {

// Often enough that a dialog is answered within a frame of its showing.
constexpr int kPollMilliseconds = 5;

}  // namespace

void ModalAnswer::listen(std::function<bool(QWidget*)> answer) {
  m_poll.setInterval(kPollMilliseconds);
  QObject::connect(&m_poll, &QTimer::timeout, [this, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    // A refused widget leaves the timer running, so a later dialog can still be answered.
    if (modal == nullptr || !modal->isVisible() || !answer(modal)) return;
    m_answered = true;
    m_poll.stop();
  });
  m_poll.start();
}

ModalAnswer::~ModalAnswer() { m_poll.stop(); }

FileChoice::FileChoice(const QString& path, std::function<void()> beforeConfirm) {
  listen([path, beforeConfirm](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return false;
    // The path typed into the file name box, as a user types it. selectFile() leaves that box
    // alone once it has the focus, which on a busy machine it may have before the first poll:
    // the dialog then took its own folder for the choice and stayed open.
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
      name->setText(path);
    } else {
      dialog->selectFile(path);
    }
    if (beforeConfirm) beforeConfirm();
    static_cast<QDialog*>(dialog)->accept();
    // Still open (the choice not taken): the next poll chooses again. A question the dialog asks
    // in turn (a file to replace) ends the choice too.
    return !dialog->isVisible() || QApplication::activeModalWidget() != dialog;
  });
}

ErrorBox::ErrorBox() {
  listen([this](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return false;
    m_text = box->text();
    m_title = box->windowTitle();
    m_icon = box->icon();
    box->button(QMessageBox::Ok)->click();
    return true;
  });
}

}  // namespace stereoprobe::automation
