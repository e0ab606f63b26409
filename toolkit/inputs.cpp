/*
 * Adapts Qt's check box, spin boxes, combo box and progress bar to the toolkit's properties and
 * change callbacks. Qt's signals are forwarded through Dispatch, and some setters silence them so
 * that changes made by code raise nothing. The optional spin box stores "empty" as its range
 * minimum, a convention its value, text, validation and stepping methods all have to share.
 */
#include "toolkit/inputs.h"

#include <QLineEdit>
#include <algorithm>

#include "toolkit/application.h"

namespace {

constexpr int kProgressSteps = 1000;  // per mille: fine enough for a smooth bar

}  // namespace

TCheckBox::TCheckBox(QWidget* parent) : TWidgetControl<QCheckBox>(parent) {
  connect(this, &QCheckBox::toggled, this, [this] {
    if (FQuiet) return;
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
}

void TCheckBox::SetChecked(bool checked) {
  // The toggled signal fires inside setChecked, so raising the flag around that one call is enough
  // to keep OnClick quiet.
  FQuiet = true;
  setChecked(checked);
  FQuiet = false;
}

TSpinEdit::TSpinEdit(QWidget* parent) : TWidgetControl<QSpinBox>(parent) {
  setKeyboardTracking(false);  // a value is taken when typing ends, not at every digit
  connect(this, &QSpinBox::valueChanged, this, [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

TOptionalSpinEdit::TOptionalSpinEdit(QWidget* parent) : TSpinEdit(parent) {}

std::optional<int> TOptionalSpinEdit::Value() const {
  if (value() == minimum()) return std::nullopt;
  return value();
}

void TOptionalSpinEdit::SetValue(std::optional<int> value) { setValue(value.value_or(minimum())); }

// Limits of 1 to 99 become a Qt range of 0 to 99, where 0 means empty.
void TOptionalSpinEdit::SetLimits(int minValue, int maxValue) { setRange(minValue - 1, maxValue); }

void TOptionalSpinEdit::SetPlaceholder(int value) {
  FPlaceholder = value;
  lineEdit()->setPlaceholderText(QString::number(value));
}

// Blank text lets the line edit show its placeholder in place of the reserved number.
QString TOptionalSpinEdit::textFromValue(int value) const {
  return value == minimum() ? QString() : TSpinEdit::textFromValue(value);
}

int TOptionalSpinEdit::valueFromText(const QString& text) const {
  return text.trimmed().isEmpty() ? minimum() : TSpinEdit::valueFromText(text);
}

QValidator::State TOptionalSpinEdit::validate(QString& text, int& position) const {
  // Accepted here because the base class does not take blank text as a finished number, and
  // clearing the box could then not empty it.
  if (text.trimmed().isEmpty()) return QValidator::Acceptable;
  return TSpinEdit::validate(text, position);
}

// A filled box steps as usual, and stepping below the lowest value empties it. From empty, with
// limits 1 to 99 and placeholder 10, one step up gives 11; the clamp starts at minimum() + 1 so
// that the result is a real value.
void TOptionalSpinEdit::stepBy(int steps) {
  if (value() != minimum()) {
    TSpinEdit::stepBy(steps);
    return;
  }
  setValue(std::clamp(FPlaceholder + steps, minimum() + 1, maximum()));
  selectAll();
}

TComboBox::TComboBox(QWidget* parent) : TWidgetControl<QComboBox>(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

void TComboBox::SetItems(const QString& items) {
  // Clearing and refilling move the current index, which would otherwise raise OnChange while the
  // list is half built.
  const QSignalBlocker quiet(this);
  clear();
  addItems(items.split(QLatin1Char('\n')));
}

TProgressBar::TProgressBar(QWidget* parent) : TWidgetControl<QProgressBar>(parent) {
  // Positions are in thousandths, so 250 shows as 25%.
  setRange(0, kProgressSteps);
  setValue(0);
}
