#pragma once

#include <QString>
#include <QStringList>

// stereoprobe [--reset-settings] [--lang ru|en] [LEFT [RIGHT]]: the frames to load once the
// window is shown, or --help, --version.
struct CommandLine {
  enum class Action { Run, Help, Version, Misuse };
  Action action = Action::Run;
  QStringList frames;          // LEFT, then RIGHT; at most two
  QString problem;             // one line saying what was wrong, for Misuse
  bool resetSettings = false;  // start from the defaults and clear the settings file
  QString language;            // "ru" or "en"; empty: the user's locale decides
};

// `arguments` without the program's own name, as the system gave them: Qt's own options
// (-platform NAME, -style NAME, ...) are passed over, since QApplication takes them itself.
// "--" ends the options, so a file whose name begins with "-" can still be named.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text printed by --help (to standard output) and on misuse (to standard error).
QString UsageText();
QString VersionText();
