#pragma once

#include <QObject>
#include <vector>

#include "app/region_tables.h"
#include "app/run_regions.h"
#include "app/runs_model.h"

namespace stereoprobe::app {

class MapPanel;
class MapDisplay;

// What the regions say of the shown run on the page "Диспаратность": the regions table, the
// causes picture's legend and the sparsification plot, with the curves of the runs the user
// picked in the runs table (Ctrl+click) drawn over the shown run's in their colours. Everything
// is read from the runs' figures of the truth in force: until they are counted, nothing shows.
class RegionsDisplay : public QObject {
  Q_OBJECT

 public:
  RegionsDisplay(MapPanel& panel, const MapDisplay& display, const RunRegions& regions, RunsModel& runs);

  // The shown run, its figures or the picked runs changed.
  void Refresh();
  // Picks a run for the plot, or drops it when it was picked.
  void ToggleOverlay(int runNumber);

 private:
  void ShowPlot(const MapRun* shown, const engine::MapRegions* figures);

  MapPanel& m_panel;
  const MapDisplay& m_display;
  const RunRegions& m_regions;
  RunsModel& m_runs;
  RegionsModel* m_regionsModel;
  CauseLegendModel* m_legendModel;
  std::vector<int> m_overlaid;  // run numbers, in the order they were picked
};

}  // namespace stereoprobe::app
