#include <QApplication>
#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "app/program.h"
#include "toolkit/application.h"

namespace {

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line is answered before Qt starts, so --help, --version and a misuse need no
  // display (the manual pages are made from --help on a build machine that has none).
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::Help: Print(stdout, UsageText()); return 0;
    case CommandLine::Action::Version: Print(stdout, VersionText()); return 0;
    case CommandLine::Action::Misuse:
      Print(stderr, "stereoprobe: " + line.problem + "\n" + UsageText());
      return 2;
    case CommandLine::Action::Run: break;
  }

  QApplication qtApplication(argc, argv);
  TApplication application;
  try {
    RunMainWindow(line);
  } catch (const Exception& error) {
    Application->ShowException(error);
  } catch (const std::bad_alloc&) {
    Application->ShowException(Exception("Out of memory"));
  } catch (...) {
    Application->ShowException(Exception(QString()));
  }
  // The exit code is 0 whatever happened: every failure has been shown to the user.
  return 0;
}
