#pragma once

#include <QLineEdit>
#include <QToolButton>

#include "toolkit/controls.h"

// An integer spin edit: an edit box the user types into, with up and down buttons.
// - Value is the integer the text converts to, NOT limited to MinValue..MaxValue while the user
//   is still typing. Text that is not an integer yields MinValue and is replaced by its text
//   (a change of its own, raised while the caller is still reading Value).
// - The buttons and the Up and Down keys step by Increment, limited to MinValue..MaxValue.
// - Losing the focus brings a value outside MinValue..MaxValue to the nearer limit.
// - Every change of the text raises OnChange once; setting the text already there raises nothing.
class TCSpinEdit : public TWidgetControl<QLineEdit> {
  Q_OBJECT

 public:
  explicit TCSpinEdit(QWidget* parent);

  int Value();
  QString Text() const { return text(); }
  void SetText(const QString& text);
  void SetMaxValue(int value) { FMaxValue = value; }

  TNotifyEvent OnChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Step(int direction);
  int Limited(long long value) const;

  QToolButton* FUpButton;
  QToolButton* FDownButton;
  int FMinValue = 0;  // the control's own defaults: 0 .. MaxValue in steps of 1
  int FMaxValue = 0;
  int FIncrement = 1;
};
