#pragma once

#include <QObject>
#include <memory>

#include "app/map_builder.h"
#include "app/map_display.h"
#include "app/map_exports.h"
#include "app/match_options_panel.h"
#include "app/panel_form.h"
#include "app/regions_display.h"
#include "app/run_regions.h"
#include "app/runs_model.h"
#include "app/study_state.h"
#include "toolkit/components.h"
#include "toolkit/save_dialog.h"
#include "toolkit/string_grid.h"

namespace stereoprobe::app {

// The whole map on the page "Диспаратность": its controls, as one form description, and the
// parts that do its jobs: building it (and live mode), the runs table, the view of the shown run
// (zoom, legend, readout, aiming click, truth and scores), and the exports. It passes on what
// the study state and the options announce; each part keeps or retires its own results.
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
  TStringGrid* CauseLegend;
  TLinePlot* SparsificationPlot;
  TStaticText* MapReadout;
  TComboBox* TableKindBox;
  TStaticText* Metrics;
  TStringGrid* RunsGrid;
  TStringGrid* RegionsGrid;
  TOpenDialog* TruthDialog;
  TSaveDialog* SaveDialog;
  TSaveDialog* CloudDialog;

  void LayOut(int32_t grownWidth, int32_t grownHeight);
  // Blocks until no build runs any more (the window's close waits for nothing else).
  void WaitForBuilds();

 private:
  void MakeDialogs();
  void BindControls();
  void Observe(StudyState& study, const MatchOptionsPanel& options);
  // Frames, radius or method changed: a build of the old ones stops, a shown map is marked.
  void RetireStale();
  void TruthOrHolesChanged();
  void RunsGridClick();
  void ShowTableKind();
  // A build's run joins the table and is shown, its regions with it.
  void Built(std::shared_ptr<const MapRun> run, RunFigures figures);

  StudyState& m_study;
  RunRegions* m_regions;  // before the runs model, which reads it
  std::unique_ptr<RunsModel> m_runs;
  MapDisplay* m_display;  // the parts are children of the panel
  MapBuilder* m_builder;
  MapExports* m_exports;
  RegionsDisplay* m_regionsDisplay;
};

}  // namespace stereoprobe::app
