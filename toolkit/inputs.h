#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSpinBox>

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
