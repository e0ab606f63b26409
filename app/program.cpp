#include "app/program.h"

#include <QFile>
#include <QLocale>
#include <QTimer>

#include "app/cloud_page.h"
#include "app/disparity_page.h"
#include "app/language.h"
#include "app/study_state.h"
#include "app/unit1.h"
#include "app/window_memory.h"
#include "io/scene_folder.h"

namespace {

// The state was made before the window that shows it; from here on the window owns it. The
// further pages are made last: they observe the state and are placed into the window's pages.
void AddStudyPages(TForm1& form, std::unique_ptr<stereoprobe::app::StudyState> study) {
  stereoprobe::app::StudyState& state = *study;
  study.release()->setParent(&form);
  new TDisparityPage(state, form, *form.PageControl1);
  new TCloudPage(state, form, *form.PageControl1);
}

}  // namespace

void RunMainWindow(const CommandLine& line) {
  if (line.resetSettings) stereoprobe::app::ResetUserSettings();
  stereoprobe::app::InstallLanguage(line.language.isEmpty()
                                        ? stereoprobe::app::LanguageFor(QLocale::system().uiLanguages())
                                        : line.language);
  Application->Initialize();
  auto study = std::make_unique<stereoprobe::app::StudyState>();
  stereoprobe::app::StudyState& state = *study;
  Application->CreateForm(Form1, state);
  AddStudyPages(*Form1, std::move(study));
  stereoprobe::app::RememberWindow(*Form1, stereoprobe::app::UserSettings());
  const QStringList frames = line.frames;
  if (!frames.isEmpty()) {
    // Queued behind the showing of the window, so an error box has the window as its owner.
    TForm1* form = Form1;
    // A lone folder holding a scene opens the scene.
    QTimer::singleShot(0, form, [form, frames] {
      Dispatch([&] {
        if (frames.size() == 1 && stereoprobe::io::isSceneFolder(QFile::encodeName(frames[0]).toStdString())) {
          form->Study.requestScene(frames[0]);
        } else {
          form->OpenFrames(frames);
        }
      });
    });
  }
  Application->Run();
}

std::unique_ptr<TForm1> NewMainWindow() {
  auto study = std::make_unique<stereoprobe::app::StudyState>();
  auto form = std::make_unique<TForm1>(*study);
  AddStudyPages(*form, std::move(study));
  return form;
}
