#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

void showAndActivate(TForm& form) {
  form.SetFixedClientSize(300, 200);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// Nothing may cross Qt's event loop: the toolkit shows what a handler throws and goes on.
TEST(Handlers, AnEscapingExceptionIsShownInAnErrorBoxAndTheProgramGoesOn) {
  TForm form;
  auto* button = new TButton(&form);
  button->SetBounds(10, 10, 80, 25);
  showAndActivate(form);
  int runs = 0;
  struct Case {
    const char* name;
    std::function<void()> thrower;
    QString message;
  } const kCases[] = {
      {"toolkit exception", [] { throw Exception("Не удалось"); }, "Не удалось"},
      {"conversion error", [] { StrToInt("1e3"); }, "'1e3' is not a valid integer value"},
      {"other exception", [] { throw std::runtime_error("hidden"); }, ""},
      {"not an exception class", [] { throw 42; }, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    button->OnClick = [&runs, &c](TObject*) {
      ++runs;
      c.thrower();
    };
    ErrorBox box;

    clickCentre(button);

    ASSERT_TRUE(box.answered());
    EXPECT_EQ(QMessageBox::Critical, box.icon());
    EXPECT_EQ(c.message, box.text());
  }
  EXPECT_EQ(4, runs);
}

struct ProbeForm;
struct FailingForm;
ProbeForm* gProbe = nullptr;
FailingForm* gFailing = nullptr;
bool gFailingWasReferenced = false;

struct ProbeForm : TForm {
  ProbeForm() : referenceSetBefore(gProbe == this) {}
  bool referenceSetBefore;
};

struct FailingForm : TForm {
  FailingForm() {
    gFailingWasReferenced = (gFailing == this);
    throw Exception("no memory");
  }
};

// The reference is set before the constructor runs and back to null when it fails; the first
// window created becomes the main window, and closing it ends Run.
TEST(Application, CreateFormSetsTheReferenceFirstAndRunEndsWhenTheMainWindowCloses) {
  EXPECT_THROW(Application->CreateForm(gFailing), Exception);
  EXPECT_TRUE(gFailingWasReferenced);
  EXPECT_EQ(nullptr, gFailing);
  ASSERT_EQ(nullptr, Application->MainForm());

  Application->CreateForm(gProbe);
  QTimer::singleShot(0, gProbe, [] { gProbe->close(); });
  Application->Run();

  EXPECT_TRUE(gProbe->referenceSetBefore);
  EXPECT_EQ(gProbe, Application->MainForm());
  EXPECT_FALSE(gProbe->isVisible());
}

// Every change of the text raises the change event once, corrections made while a handler
// reads the value included; the same text again raises nothing.
TEST(SpinEdit, RaisesOneChangeEventPerChangeOfItsText) {
  TForm form;
  auto* spin = new TCSpinEdit(&form);
  spin->SetBounds(10, 10, 89, 42);
  spin->SetMaxValue(10);
  QStringList seen;  // the text at each change event, and the value the handler read
  spin->OnChange = [&](TObject*) {
    const QString text = spin->Text();
    seen << text + "=" + IntToStr(spin->Value());
  };
  showAndActivate(form);
  clickCentre(spin);
  struct Case {
    const char* name;
    std::function<void()> action;
    QStringList changes;
  } const kCases[] = {
      {"type", [&] { QTest::keyClicks(spin, "5"); }, {"05=5"}},
      {"same text", [&] { spin->SetText("05"); }, {}},
      // The inner event runs while the outer handler is still reading the value.
      {"not an integer", [&] { QTest::keyClicks(spin, "-"); }, {"0=0", "05-=0"}},
      {"type past the limit", [&] { QTest::keyClicks(spin, "12"); }, {"01=1", "012=12"}},
      {"step down", [&] { QTest::keyClick(spin, Qt::Key_Down); }, {"10=10"}},
      {"step up at the limit", [&] { QTest::keyClick(spin, Qt::Key_Up); }, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    seen.clear();

    c.action();

    EXPECT_EQ(c.changes, seen);
  }
}

// The extent is the farthest edge of the SHOWN children from the unscrolled origin; positions
// are clamped into it, and children move with the content.
TEST(ScrollBox, ClampsIntoTheExtentOfItsShownChildren) {
  TForm form;
  auto* box = new TScrollBox(&form);
  box->SetBounds(0, 0, 200, 120);
  auto* picture = new TImage(box->ClientWidget());
  picture->SetBounds(0, 0, 150, 300);
  auto* marker = new TImage(box->ClientWidget());
  marker->SetBounds(400, 10, 17, 17);
  showAndActivate(form);
  const int visibleWidth = box->viewport()->width();
  const int visibleHeight = box->viewport()->height();

  box->HorzScrollBar()->SetPosition(10000);
  box->VertScrollBar()->SetPosition(-5);

  EXPECT_EQ(417 - visibleWidth, box->HorzScrollBar()->Position());
  EXPECT_EQ(0, box->VertScrollBar()->Position());
  EXPECT_EQ(visibleWidth - 17, marker->Left());
  EXPECT_EQ(visibleWidth - 417, picture->Left());

  box->VertScrollBar()->SetPosition(10000);

  EXPECT_EQ(300 - visibleHeight, box->VertScrollBar()->Position());
  EXPECT_EQ(visibleHeight - 300, picture->Top());

  marker->SetVisible(false);

  EXPECT_EQ(0, box->HorzScrollBar()->Position());  // 150 wide now fits
  EXPECT_EQ(0, picture->Left());
  EXPECT_EQ(400, marker->Left());
}

// Stops every eight average character widths: 40 pixels in the table's 11-pixel font, so seven
// columns fill the 280-pixel table label.
TEST(Label, ExpandsTabsToStandardStopsAndBreaksLinesAtCrLf) {
  TForm form;
  auto* label = new TLabel(&form);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  label->setFont(font);
  label->SetAutoSize(true);

  label->SetCaption("1\t22\t\r\n3");

  EXPECT_EQ(80, label->Width());
  EXPECT_EQ(2 * QFontMetrics(font).height(), label->Height());
  EXPECT_EQ(QString("1\t22\t\r\n3"), label->accessibleName());
}

}  // namespace
}  // namespace stereoprobe::gui
