#include <QApplication>
#include <gtest/gtest.h>

#include "toolkit/application.h"

// One QApplication and one application object for every test, as the program has.
int main(int argc, char* argv[]) {
  // Also when the tests are listed at build time, outside CTest's environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication qtApplication(argc, argv);
  TApplication application;
  Application->Initialize();
  return RUN_ALL_TESTS();
}
