#include <QApplication>
#include <new>

#include "app/unit1.h"

int main(int argc, char* argv[]) {
  QApplication qtApplication(argc, argv);
  TApplication application;
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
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
