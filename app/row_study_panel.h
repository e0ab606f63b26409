#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "app/worker_job.h"
#include "app/match_options_panel.h"
#include "app/panel_form.h"
#include "app/study_state.h"
#include "core/shift_table.h"
#include "engine/cost_curve.h"
#include "engine/snapshot.h"

namespace stereoprobe::app {

// The study of the left aim's row on the page "Диспаратность": the cost curve over the range,
// the row's cost slice, the comparison table again as a heat map, and the best match. It
// follows the study state and the options, and works only while its page is shown. With
// semi-global aggregation the raw curve shows at once; the aggregated row, whose column at the
// aim is the aggregated curve, is computed on a worker and joins the curve and the slice when
// it arrives.
class RowStudyPanel : public QObject {
  Q_OBJECT

 public:
  RowStudyPanel(QWidget* sheet, StudyState& study, const MatchOptionsPanel& options,
                std::function<bool()> shown, QObject* owner);

  TChart* CurveChart;
  TLabel* CurveReadout;
  TLabel* WinnerLabel;
  TButton* BestMatchButton;
  TSliceView* SliceView;
  THeatTable* HeatTable;
  TLabel* AimOffsetLabel;

  // Aims the right frame at the winner of the left aim's curve.
  void BestMatch();
  // Studies afresh if the page is shown; a page shown later studies when it is shown.
  void StudyWhenShown();
  void LayOut(int32_t grownWidth, int32_t grownHeight);

 private:
  // What the shown slice was computed for: it is recomputed only when one of them changes.
  struct SliceKey {
    int32_t y;
    engine::MatchParams method;
    uint64_t frames;  // the study's frames generation
    friend bool operator==(const SliceKey&, const SliceKey&) = default;
  };
  // The aggregated curve S of one pixel, with what it was made from.
  struct AggregatedCurve {
    FramePoint pixel;
    engine::MatchParams method;
    uint64_t frames;
    std::vector<int32_t> values;  // S(d) for d = dmin..dmax
  };

  void CurveChartMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void CurveChartClick(TObject* Sender);
  void BestMatchButtonClick(TObject* Sender);

  engine::MatchParams Params() const;
  std::vector<int32_t> CurveAt(FramePoint leftAim, const engine::MatchParams& params) const;
  std::vector<QPointF> FitAround(const engine::CurveWinner& winner, int32_t minDisparity) const;
  void Study();
  void ShowCurve(FramePoint left, FramePoint right);
  void ShowSlice(FramePoint left);
  void ShowTable(FramePoint left, FramePoint right);
  void ShowWinner(const engine::CurveWinner& winner, const engine::MatchParams& params, bool aggregated);
  void SliceArrived(const SliceKey& key, std::optional<engine::CostSlice> slice);
  void ShowSlicePaths(FramePoint left);
  void ShowAggregatedCurve();
  SliceKey KeyOf(FramePoint left) const;
  std::shared_ptr<const engine::StereoSnapshot> Frames();

  StudyState& m_study;
  const MatchOptionsPanel& m_options;
  std::function<bool()> m_shown;
  std::vector<int32_t> m_curve;       // the shown raw cost curve C, from the range's minimum up
  std::optional<AggregatedCurve> m_aggregated;  // the shown S, with SGM, once its row arrived
  FramePoint m_rightAim{0, 0};        // the right aim the curve was drawn with
  std::optional<SliceKey> m_shownSlice;
  std::vector<int32_t> m_sliceWinners;  // per X of the shown slice: d*
  std::optional<engine::CostSlice> m_aggregatedRow;  // S of the shown slice's row, with SGM
  std::shared_ptr<const engine::StereoSnapshot> m_frames;  // the pair for the workers
  WorkerJob<engine::CostSlice> m_sliceJob;
  ShiftTable m_table{};                  // the table the heat map shows
};

}  // namespace stereoprobe::app
