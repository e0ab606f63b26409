#pragma once

#include <QObject>
#include <span>

#include "app/panel_form.h"
#include "app/study_state.h"
#include "engine/disparity.h"

namespace stereoprobe::app {

// The two top rows of the page "Диспаратность": the range of disparities, the rule's options and
// the radius, which the row study and the map share. Announces every change of an option or the
// range with `changed`; the radius is the study state's, shown and set here as on the first
// page.
class MatchOptionsPanel : public QObject {
  Q_OBJECT

 public:
  MatchOptionsPanel(QWidget* sheet, StudyState& study, QObject* owner);

  TLabel* MinDisparityLabel;
  TSpinEdit* MinDisparityBox;
  TLabel* MaxDisparityLabel;
  TSpinEdit* MaxDisparityBox;
  TCheckBox* UniquenessCheck;
  TSpinEdit* UniquenessBox;
  TCheckBox* LeftRightCheck;
  TSpinEdit* LeftRightBox;
  TCheckBox* SubpixelCheck;
  TLabel* RadiusLabel;
  TSpinEdit* RadiusBox;

  // The rule's parameters as the controls and the study's radius give them.
  engine::MatchParams Params() const;
  void LayOut(int32_t grownWidth, int32_t grownHeight);

 signals:
  void changed();

 private:
  void RangeChange(TObject* Sender);
  void OptionChange(TObject* Sender);
  void RadiusBoxChange(TObject* Sender);

  StudyState& m_study;
};

}  // namespace stereoprobe::app
