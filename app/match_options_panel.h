#pragma once

#include <QObject>
#include <span>

#include "app/panel_form.h"
#include "engine/disparity.h"

namespace stereoprobe::app {

// The top row of the page "Диспаратность": the range of disparities and the rule's options,
// which the row study and the map share. Announces every change with `changed`.
class MatchOptionsPanel : public QObject {
  Q_OBJECT

 public:
  MatchOptionsPanel(QWidget* sheet, QObject* owner);

  TLabel* MinDisparityLabel;
  TSpinEdit* MinDisparityBox;
  TLabel* MaxDisparityLabel;
  TSpinEdit* MaxDisparityBox;
  TCheckBox* UniquenessCheck;
  TSpinEdit* UniquenessBox;
  TCheckBox* LeftRightCheck;
  TSpinEdit* LeftRightBox;
  TCheckBox* SubpixelCheck;

  // The rule's parameters as the controls show them, for a window of that radius.
  engine::MatchParams Params(int32_t radius) const;
  void LayOut(int32_t grownWidth, int32_t grownHeight);

 signals:
  void changed();

 private:
  void RangeChange(TObject* Sender);
  void OptionChange(TObject* Sender);
};

}  // namespace stereoprobe::app
