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
  TLabel* CostLabel;
  TComboBox* CostBox;
  TLabel* CensusRadiusLabel;
  TSpinEdit* CensusRadiusBox;
  TLabel* AggregationLabel;
  TComboBox* AggregationBox;
  TLabel* P1Label;
  TSpinEdit* P1Box;
  TLabel* P2Label;
  TSpinEdit* P2Box;
  TCheckBox* LiveCheck;

  // The rule's parameters as the controls and the study's radius give them.
  engine::MatchParams Params() const;
  // Only the cost, its census radius, the aggregation and the radius: what a curve depends on.
  engine::MatchParams Method() const;
  void LayOut(int32_t grownWidth, int32_t grownHeight);
  // Sets the range as a scene asks for it; whether the user has set it by hand since the start.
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
  // The penalty boxes show the defaults of the cost, radius and census radius chosen; only the
  // census radius of a census cost and the penalties of an aggregation can be changed.
  void ShowDefaultPenalties();
  void EnableMethodControls();

  StudyState& m_study;
  bool m_settingRange = false;  // while SetRange writes the boxes
  bool m_rangeByHand = false;
};

}  // namespace stereoprobe::app
