#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "app/map_job.h"
#include "app/match_options_panel.h"
#include "app/panel_form.h"
#include "app/study_state.h"
#include "engine/disparity.h"
#include "engine/scores.h"
#include "toolkit/string_grid.h"
#include "toolkit/components.h"
#include "toolkit/save_dialog.h"

namespace stereoprobe::app {

// The whole map on the page "Диспаратность": building it on a worker thread with progress and
// cancel, its view with zoom, readout and aiming click, the ground truth with its scores, and
// saving. A change of the frames, the radius or the options stops a build under way and marks
// a shown map out of date.
class MapPanel : public QObject {
  Q_OBJECT

 public:
  MapPanel(QWidget* sheet, StudyState& study, const MatchOptionsPanel& options, QObject* owner);

  TButton* BuildButton;
  TButton* CancelButton;
  TProgressBar* BuildProgress;
  TComboBox* MapKindBox;
  TButton* TruthButton;
  TLabel* TruthScaleLabel;
  TSpinEdit* TruthScaleBox;
  TButton* SaveButton;
  TButton* SaveCloudButton;
  TButton* ZoomInButton;
  TButton* ZoomOutButton;
  TButton* FitButton;
  TComboBox* HolesBox;
  TLabel* MapStateLabel;
  TScrollBox* MapBox;
  TImage* MapImage;
  TColourBar* Legend;
  TStaticText* MapReadout;
  TStaticText* Metrics;
  TStringGrid* RunsGrid;
  TOpenDialog* TruthDialog;
  TSaveDialog* SaveDialog;
  TSaveDialog* CloudDialog;

  void LayOut(int32_t grownWidth, int32_t grownHeight);

 private:
  // One finished build, kept for the runs table.
  struct Run {
    int number;                    // counted from 1 in this window
    engine::MatchParams params;
    uint64_t framesGeneration;     // which frames it was built from
    qint64 milliseconds;           // from the click to the map
    engine::DisparityResult map;
    QImage picture;
  };

  void BuildButtonClick(TObject* Sender);
  void RunsGridClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  void TruthButtonClick(TObject* Sender);
  void SaveButtonClick(TObject* Sender);
  void SaveCloudButtonClick(TObject* Sender);
  void ZoomInButtonClick(TObject* Sender);
  void ZoomOutButtonClick(TObject* Sender);
  void FitButtonClick(TObject* Sender);
  void MapKindBoxChange(TObject* Sender);
  void HolesBoxChange(TObject* Sender);
  void MapImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void MapImageClick(TObject* Sender);

  void InputsChanged();
  QString BuildProblem(const engine::MatchParams& params) const;
  void StartBuild(bool quiet);
  void AddRun(std::shared_ptr<const Run> run);
  void ShowRun(const std::shared_ptr<const Run>& run);
  QStringList RunCells(const Run& run) const;
  void ScoreRuns();
  engine::HolesMode HolesMode() const;
  void Built(MapJob::Built built);
  void ShowState(const QString& state);
  void ShowMap();
  void ApplyScale();
  float FittedScale(int32_t width, int32_t height) const;
  QPoint ViewCentre() const;
  void ZoomAt(float scale, QPoint anchor);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowScores();

  StudyState& m_study;
  const MatchOptionsPanel& m_options;
  MapJob m_job;
  std::optional<engine::DisparityResult> m_map;
  QImage m_picture;                         // the map in colour over its range, drawn by the worker
  engine::MatchParams m_mapParams;          // those the shown map was built with
  engine::MatchParams m_buildingParams;     // those of the build under way
  float m_scale = 1;                        // screen pixels per map pixel
  FramePoint m_pointer{0, 0};               // the map pixel under the pointer
  uint64_t m_framesGeneration = 0;          // counts the loads: frames of one number are the same
  uint64_t m_buildingGeneration = 0;        // the frames of the build under way
  uint64_t m_mapGeneration = 0;             // the frames of the shown map
  std::vector<std::shared_ptr<const Run>> m_runs;  // the last runs, oldest first
  int m_runNumber = 0;
  QElapsedTimer m_buildClock;
  QTimer m_liveTimer;
  QObject* m_mapViewport = nullptr;  // the map box's viewport, whose wheel zooms; compared only
};

}  // namespace stereoprobe::app
