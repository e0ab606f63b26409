#include "toolkit/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>

#include "toolkit/picture.h"

TApplication* Application = nullptr;

TForm::TForm() : TWidgetControl<QWidget>(nullptr) {}

void TForm::SetColor(const QColor& color) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, color);
  colours.setColor(QPalette::Button, color);
  setPalette(colours);
}

void TForm::SetIcon(const QString& picturePath) {
  setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture(picturePath))));
}

void TForm::showEvent(QShowEvent* event) {
  // Centred on the desktop when first shown, never again.
  if (!FCentred) {
    FCentred = true;
    if (QScreen* desktop = screen()) {
      const QRect area = desktop->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  QWidget::showEvent(event);
}

bool TForm::RestorePlacement(const QByteArray& placement) {
  if (placement.isEmpty() || !restoreGeometry(placement)) return false;
  FCentred = true;
  return true;
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Closing the main window ends the message loop, whatever other windows are open.
  if (Application != nullptr && Application->MainForm() == this) QCoreApplication::quit();
}

TApplication::TApplication() {
  Application = this;
  SetErrorReporter([this](const Exception& error) { ShowException(error); });
}

TApplication::~TApplication() {
  delete FMainForm;
  if (Application == this) {
    Application = nullptr;
    SetErrorReporter({});
  }
}

void TApplication::Initialize() {
  // One style everywhere, so that a control looks and measures the same on every desktop and
  // under the offscreen platform.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void TApplication::Adopt(TForm* form) {
  if (FMainForm == nullptr) FMainForm = form;
}

void TApplication::Run() {
  if (FMainForm == nullptr) return;
  FMainForm->show();
  QApplication::exec();
}

QString TApplication::Title() const { return QGuiApplication::applicationDisplayName(); }

void TApplication::ShowException(const Exception& error) {
  QWidget* owner = (FMainForm != nullptr && FMainForm->isVisible()) ? FMainForm : nullptr;
  if (owner == nullptr) owner = QApplication::activeWindow();
  // The box speaks for the window it stands over, in that window's words.
  const QString caption = owner != nullptr ? owner->window()->windowTitle() : Title();
  QMessageBox box(QMessageBox::Critical, caption, error.Message(), QMessageBox::Ok, owner);
  box.exec();
}
