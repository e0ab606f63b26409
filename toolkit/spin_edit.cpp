/*
 * Makes a line edit work as an integer spinner. Button clicks and the Up and Down keys lead to
 * Step, which reads Value, adds the increment and writes the limited result through SetText. The
 * text is the one store of the number: Value parses it at every read and may rewrite it. Text
 * changes come back through textChanged, which calls OnChange.
 */
#include "toolkit/spin_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

#include "core/decimal.h"
#include "toolkit/dispatch.h"

namespace {

constexpr int kButtonWidth = 16;  // pixels; the two buttons stand one above the other

QToolButton* MakeArrowButton(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // A click must not take the focus from the edit, as that would run the limiting in
  // focusOutEvent.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::ArrowCursor);
  // A held button keeps emitting clicked, and each of these is one Step.
  button->setAutoRepeat(true);
  button->setAccessibleName(name);
  return button;
}

}  // namespace

TCSpinEdit::TCSpinEdit(QWidget* parent)
    : TWidgetControl<QLineEdit>(parent),
      FUpButton(MakeArrowButton(this, Qt::UpArrow, "increase")),
      FDownButton(MakeArrowButton(this, Qt::DownArrow, "decrease")) {
  setText(IntToStr(FMinValue));
  setTextMargins(0, 0, kButtonWidth, 0);
  connect(FUpButton, &QToolButton::clicked, this, [this] { Dispatch([this] { Step(+1); }); });
  connect(FDownButton, &QToolButton::clicked, this, [this] { Dispatch([this] { Step(-1); }); });
  connect(this, &QLineEdit::textChanged, this, [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

int TCSpinEdit::Value() {
  const auto value = stereoprobe::parseDecimal(text().toStdString());
  if (value) return *value;
  SetText(IntToStr(FMinValue));
  return FMinValue;
}

void TCSpinEdit::SetText(const QString& text) {
  if (text != QLineEdit::text()) setText(text);
}

int TCSpinEdit::Limited(long long value) const {
  // std::clamp needs FMinValue <= FMaxValue. Until SetMaxValue is called both are 0, so every
  // value is limited to 0.
  return static_cast<int>(std::clamp<long long>(value, FMinValue, FMaxValue));
}

void TCSpinEdit::Step(int direction) {
  // Widened before adding, so a step up from the largest int cannot overflow. With a maximum of
  // 10, Down on a typed 50 gives 49, limited to 10.
  const long long stepped = static_cast<long long>(Value()) + direction * FIncrement;
  SetText(IntToStr(Limited(stepped)));
}

void TCSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    const int direction = event->key() == Qt::Key_Up ? +1 : -1;
    Dispatch([this, direction] { Step(direction); });
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TCSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A context menu or another window borrows the focus without the user leaving the control
  // for another one of its window; the focus comes back to it.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
    return;
  }
  Dispatch([this] {
    const int value = Value();
    // Text within the limits stays as typed.
    if (Limited(value) != value) SetText(IntToStr(Limited(value)));
  });
}

void TCSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int half = height() / 2;
  FUpButton->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
  // The lower button takes the odd pixel: a height of 25 splits into 12 and 13.
  FDownButton->setGeometry(width() - kButtonWidth, half, kButtonWidth, height() - half);
}
