#pragma once

#include <QObject>
#include <QStringList>

#include "toolkit/sysutils.h"

// The save-file dialog: modal, with a list of file kinds ("PFM (*.pfm)"); the kind chosen is
// FilterIndex (0 for the first). Asks before replacing a file.
class TSaveDialog : public QObject, public TObject {
  Q_OBJECT

 public:
  explicit TSaveDialog(QObject* owner);

  void SetFilters(const QStringList& filters) { FFilters = filters; }
  // True when the user confirmed a name; FileName then holds it with its path.
  bool Execute();
  QString FileName() const { return FFileName; }
  int FilterIndex() const { return FFilterIndex; }
  // The folder the dialog opens in ("" for the working folder); a confirmed choice makes its
  // folder the next one.
  QString InitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& folder) { FInitialDir = folder; }

 private:
  QStringList FFilters;
  QString FInitialDir;
  QString FFileName;
  int FFilterIndex = 0;
};
