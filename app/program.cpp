#include "app/program.h"

#include <QTimer>

#include "app/unit1.h"

void RunMainWindow(const QStringList& frames) {
  Application->Initialize();
  Application->CreateForm(Form1);
  if (!frames.isEmpty()) {
    // Queued behind the showing of the window, so an error box has the window as its owner.
    TForm1* form = Form1;
    QTimer::singleShot(0, form, [form, frames] { Dispatch([&] { form->OpenFrames(frames); }); });
  }
  Application->Run();
}
