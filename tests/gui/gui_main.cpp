#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "toolkit/application.h"

// One QApplication and one application object for every test, as the program has.
int main(int argc, char* argv[]) {
  // Also when the tests are listed at build time, outside CTest's environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings of this process and of every program it starts stay in a folder of its own, never
  // in the user's.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
#ifdef STEREOPROBE_TEST_LOCALE
  // The locale Qt reads at its start, whatever the machine's: the language tests depend on it.
  qputenv("LC_ALL", STEREOPROBE_TEST_LOCALE);
  qunsetenv("LANGUAGE");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication qtApplication(argc, argv);
  TApplication application;
  Application->Initialize();
  return RUN_ALL_TESTS();
}
