#pragma once

#include <QObject>

#include "app/study_state.h"
#include "toolkit/components.h"

namespace stereoprobe::app {

class MapPanel;
class MapDisplay;

// What leaves the page from the shown run: the map as PFM, KITTI's 16-bit PNG or the colour
// picture, and its point cloud as PLY. A refusal or a place that cannot be written is an error
// box that names why.
class MapExports : public QObject {
  Q_OBJECT

 public:
  MapExports(MapPanel& panel, StudyState& study, const MapDisplay& display);

  void SaveMap();
  void SaveCloud();

 private:
  MapPanel& m_panel;
  StudyState& m_study;
  const MapDisplay& m_display;
};

}  // namespace stereoprobe::app
