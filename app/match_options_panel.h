#pragma once

#include <QObject>
#include <span>

#include "app/panel_form.h"
#include "app/study_state.h"
#include "engine/disparity.h"

namespace stereoprobe::app {

// The two top rows of the page "Диспаратность": the range of disparities, the rule's options and
// the radius, which the row study and the map share. The page's method is one value, an
// engine::MatchParams the controls edit; P1 and P2 stay empty (the defaults of the cost and the
// radius apply, shown grey in their boxes) until the user types one. Announces every change of
// the value with `changed`; the radius is the study state's, shown and set here as on the first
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
  TLabel* CostLabel;
  TComboBox* CostBox;
  TLabel* CensusRadiusLabel;
  TSpinEdit* CensusRadiusBox;
  TLabel* AggregationLabel;
  TComboBox* AggregationBox;
  TLabel* P1Label;
  TOptionalSpinEdit* P1Box;
  TLabel* P2Label;
  TOptionalSpinEdit* P2Box;
  TCheckBox* LiveCheck;

  // The page's method with the study's radius.
  engine::MatchParams Params() const;
  // Sets the whole method at once (the radius goes to the study state) and announces it once:
  // the order of its fields never matters. Values outside the controls' limits are brought
  // into them. Not a change by hand: a calibration's range still applies after it.
  void SetParams(const engine::MatchParams& params);
  void LayOut(int32_t grownWidth, int32_t grownHeight);
  // Sets the range as a scene asks for it; whether the user has edited the range since the start.
  void SetRange(int32_t minDisparity, int32_t maxDisparity);
  bool RangeSetByHand() const { return m_rangeByHand; }

 signals:
  void changed();

 private:
  void RangeChange(TObject* Sender);
  void OptionChange(TObject* Sender);
  void RadiusBoxChange(TObject* Sender);
  void MethodChange(TObject* Sender);
  void PenaltyChange(TObject* Sender);
  // The controls from m_params, without raising their changes.
  void ShowParams();
  void ShowDefaultPenalties();
  void EnableMethodControls();

  StudyState& m_study;
  engine::MatchParams m_params;  // radius unused: the study state's
  bool m_showing = false;        // while ShowParams writes the controls
  bool m_rangeByHand = false;
};

}  // namespace stereoprobe::app
