#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

#include "app/map_run.h"
#include "app/study_state.h"
#include "core/view_geometry.h"
#include "engine/scores.h"
#include "toolkit/components.h"
#include "toolkit/inputs.h"

namespace stereoprobe::app {

class MapPanel;
class RunRegions;

// The holes mode a list of engine::names::holesModes() has chosen.
engine::HolesMode HolesModeOf(const TComboBox& box);

// The shown run on the page "Диспаратность": its picture (estimate, truth, error or depth) with
// its legend, zoom, the readout under the pointer and the aiming click, the ground truth with
// its scores. The run shown keeps what it was made from: a click aims with the run's own
// winners, and only while the frames are the ones it was built from.
class MapDisplay : public QObject {
  Q_OBJECT

 public:
  MapDisplay(MapPanel& panel, StudyState& study, const RunRegions& regions);

  void Show(std::shared_ptr<const MapRun> run);
  const std::shared_ptr<const MapRun>& Shown() const { return m_shown; }
  // Frames, radius or method changed: a shown map stays for comparison, marked out of date.
  void RetireStale();
  // A new truth, calibration or holes mode: the picture and the scores again.
  void ShowMap();
  void ShowScores();
  // The runs' regions were counted: the causes picture again, when it is the view.
  void ShowFigures();
  // The view's controls in their places: the map box beside the legend of its view (the
  // causes' is wider), or the sparsification plot in place of both.
  void FitViewControls();
  engine::HolesMode HolesMode() const;

  void ZoomIn();
  void ZoomOut();
  void Fit();
  void LoadTruth();

 private:
  void MapImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void MapImageClick(TObject* Sender);
  void ApplyScale();
  float FittedScale(int32_t width, int32_t height) const;
  QPoint ViewCentre() const;
  void ZoomAt(float scale, QPoint anchor);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QString CauseText(size_t pixel) const;

  MapPanel& m_panel;
  StudyState& m_study;
  const RunRegions& m_regions;
  std::shared_ptr<const MapRun> m_shown;
  float m_scale = 1;                 // screen pixels per map pixel
  FramePoint m_pointer{0, 0};        // the map pixel under the pointer
  QObject* m_mapViewport = nullptr;  // the map box's viewport, whose wheel zooms; compared only
};

}  // namespace stereoprobe::app
