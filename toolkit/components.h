#pragma once

#include <QObject>
#include <QTimer>

#include "toolkit/sysutils.h"

// A repeating timer whose ticks arrive through the event loop, one handler run at a time.
class TTimer : public QObject, public TObject {
  Q_OBJECT

 public:
  explicit TTimer(QObject* owner);

  int Interval() const { return FTimer.interval(); }
  void SetInterval(int milliseconds) { FTimer.setInterval(milliseconds); }
  bool Enabled() const { return FTimer.isActive(); }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  QTimer FTimer;
};

// The open-file dialog: modal, offering the files of its first filter (every file when it has
// none), and accepting the typed name of a file that does not exist (the loader reports such a
// name itself).
class TOpenDialog : public QObject, public TObject {
  Q_OBJECT

 public:
  explicit TOpenDialog(QObject* owner);

  // True when the user confirmed a name; FileName then holds it with its path.
  bool Execute();
  QString FileName() const { return FFileName; }
  // A name chosen elsewhere (the command line, a drop) that the loader then takes as chosen here.
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  // Name filters in Qt's form, "Pictures (*.png *.bmp)"; the first one is offered first.
  void SetFilters(const QStringList& filters) { FFilters = filters; }
  // The folder the dialog opens in ("" for the working folder); a confirmed choice makes its
  // folder the next one.
  QString InitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& folder) { FInitialDir = folder; }
  // Chooses a folder instead of a file.
  void SetFolders(bool folders) { FFolders = folders; }

 private:
  QString FFileName;
  QStringList FFilters;
  QString FInitialDir;
  bool FFolders = false;
};
