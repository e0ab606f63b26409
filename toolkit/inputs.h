#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSpinBox>
#include <optional>

#include "toolkit/controls.h"

// A check box; a click by the user (or Space on it) toggles it and raises OnClick. Setting
// Checked from code raises nothing.
class TCheckBox : public TWidgetControl<QCheckBox> {
  Q_OBJECT

 public:
  explicit TCheckBox(QWidget* parent);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked);

  TNotifyEvent OnClick;

 private:
  bool FQuiet = false;  // set while code changes the state
};

// An integer spin box with limits: typed text outside MinValue..MaxValue or not a number never
// becomes the value (Qt's spin box refuses it), so Value always lies within the limits.
// OnChange is raised once per change of Value, by the user or by code.
class TSpinEdit : public TWidgetControl<QSpinBox> {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent);

  int Value() const { return value(); }
  void SetValue(int value) { setValue(value); }
  void SetLimits(int minValue, int maxValue) { setRange(minValue, maxValue); }

  TNotifyEvent OnChange;
};

// A spin edit that may also be empty, meaning "not given": it then shows, in grey, the value
// that applies instead (its placeholder). Clearing the text empties it; stepping from empty
// starts at the placeholder. OnChange is raised once per change, empty included.
class TOptionalSpinEdit : public TSpinEdit {
  Q_OBJECT

 public:
  explicit TOptionalSpinEdit(QWidget* parent);

  std::optional<int> Value() const;
  void SetValue(std::optional<int> value);
  // The limits of a value; one below the lowest stands for empty, so minValue must be above
  // INT_MIN.
  void SetLimits(int minValue, int maxValue);
  void SetPlaceholder(int value);
  int Placeholder() const { return FPlaceholder; }

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& position) const override;
  void stepBy(int steps) override;

 private:
  int FPlaceholder = 0;
};

// A drop-down list of fixed items; choosing another one raises OnChange.
class TComboBox : public TWidgetControl<QComboBox> {
  Q_OBJECT

 public:
  explicit TComboBox(QWidget* parent);

  // One item per line of `items` (lines separated by '\n').
  void SetItems(const QString& items);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index) { setCurrentIndex(index); }

  TNotifyEvent OnChange;
};

// A progress bar over Min..Max, showing its percentage.
class TProgressBar : public TWidgetControl<QProgressBar> {
  Q_OBJECT

 public:
  explicit TProgressBar(QWidget* parent);

  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  int Max() const { return maximum(); }
};
