/*
 * Runs the modal dialog and keeps the confirmed name, folder and filter index as members; a
 * cancelled dialog leaves all three as they were.
 */
#include "toolkit/save_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

TSaveDialog::TSaveDialog(QObject* owner) : QObject(owner) {}

bool TSaveDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!FInitialDir.isEmpty()) dialog.setDirectory(FInitialDir);
  dialog.setNameFilters(FFilters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FFileName = dialog.selectedFiles().constFirst();
  FInitialDir = QFileInfo(FFileName).absolutePath();
  // indexOf gives -1 for a filter outside the list, for example when no filters were set, and that
  // becomes 0.
  FFilterIndex = std::max(0, static_cast<int>(FFilters.indexOf(dialog.selectedNameFilter())));
  return true;
}
