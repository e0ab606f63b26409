/*
 * Wraps Qt's timer and file dialog behind properties and plain callbacks. The timer forwards each
 * timeout to OnTimer through Dispatch, while Execute blocks until the dialog closes and keeps the
 * choice for its caller.
 */
#include "toolkit/components.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "toolkit/dispatch.h"

TTimer::TTimer(QObject* owner) : QObject(owner) {
  FTimer.setSingleShot(false);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    Dispatch([this] {
      if (OnTimer) OnTimer(this);
    });
  });
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled) {
    // Enabling a timer that already runs restarts its current interval from zero.
    FTimer.start();
  } else {
    FTimer.stop();
  }
}

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

bool TOpenDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(FFolders ? QFileDialog::Directory : QFileDialog::AnyFile);
  if (!FInitialDir.isEmpty()) dialog.setDirectory(FInitialDir);
  if (!FFilters.isEmpty()) dialog.setNameFilters(FFilters);
  // Cancelling returns before either field is written, so the earlier file name and folder stay.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FFileName = dialog.selectedFiles().constFirst();
  // In folder mode the choice is itself the next starting folder; a file gives the folder it lies
  // in.
  FInitialDir = FFolders ? FFileName : QFileInfo(FFileName).absolutePath();
  return true;
}
