#pragma once

#include <QWidget>
#include <functional>
#include <new>
#include <utility>

#include "toolkit/controls.h"
#include "toolkit/dispatch.h"
#include "toolkit/sysutils.h"

// A top-level window. Its size is set as the client area; the frame is the window system's.
class TForm : public TWidgetControl<QWidget> {
  Q_OBJECT

 public:
  TForm();

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // A fixed border: the user cannot resize the window by dragging its edge.
  void SetFixedClientSize(int width, int height) { setFixedSize(width, height); }
  void SetColor(const QColor& color);
  void SetIcon(const QString& picturePath);
  // Places the window as it was last left (Qt's saved geometry, maximised state included)
  // instead of centring it when first shown; false when the bytes hold no such thing.
  bool RestorePlacement(const QByteArray& placement);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool FCentred = false;
};

// The application object: one per program, created after the QApplication and destroyed
// before it, so every window it owns dies while Qt still runs.
class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();

  // The reference is set before the window's constructor runs, and back to null when that
  // constructor fails (the exception goes on). The first window created is the main window:
  // closing it ends Run.
  template <class Form, class... Arguments>
  void CreateForm(Form*& reference, Arguments&&... arguments) {
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    try {
      new (memory) Form(std::forward<Arguments>(arguments)...);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    Adopt(reference);
  }

  void Run();
  // A modal error box over the window in front: error icon, OK, the message as its text, that
  // window's caption as its title (the application's title when no window is shown).
  void ShowException(const Exception& error);

  TForm* MainForm() const { return FMainForm; }
  QString Title() const;

 private:
  void Adopt(TForm* form);

  TForm* FMainForm = nullptr;
};

extern TApplication* Application;
