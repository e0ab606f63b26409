#include "toolkit/inputs.h"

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

TComboBox::TComboBox(QWidget* parent) : TWidgetControl<QComboBox>(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

void TComboBox::SetItems(const QString& items) {
  const QSignalBlocker quiet(this);
  clear();
  addItems(items.split(QLatin1Char('\n')));
}

TProgressBar::TProgressBar(QWidget* parent) : TWidgetControl<QProgressBar>(parent) {
  setRange(0, kProgressSteps);
  setValue(0);
}
