#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/map_run.h"
#include "app/match_options_panel.h"
#include "app/run_regions.h"
#include "app/study_state.h"
#include "app/worker_job.h"

namespace stereoprobe::app {

class MapPanel;

// Building the whole map on a worker thread, with progress and cancel, and live mode: a change of
// the frames, the radius or the method stops a build under way (its map would be of the old
// inputs), and in live mode the map is built again once the changes pause. A finished build is
// announced as a run that carries what it was made from.
class MapBuilder : public QObject {
  Q_OBJECT

 public:
  MapBuilder(MapPanel& panel, StudyState& study, const MatchOptionsPanel& options);

  // quiet: a refusal is a line in the state instead of an error box (live mode would otherwise
  // open a box at every change).
  void Start(bool quiet);
  void Cancel();
  // Frames, radius or method changed: stops a build of the old ones; true when one was running.
  bool RetireStale();
  // Blocks until no worker runs any more.
  void WaitForWorkers() { m_job.waitForWorkers(); }

 signals:
  // With the regions the build counted against the truth in force when it started, if any.
  void built(std::shared_ptr<const stereoprobe::app::MapRun> run, stereoprobe::app::RunFigures figures);

 private:
  // What a worker gives back: the engine's outcome and, for a map, its picture, with what it
  // was made from.
  struct Built {
    engine::Outcome outcome;
    QImage picture;
    engine::MatchParams params;
    uint64_t frames = 0;  // the study's frames generation when the build started
    engine::FrameSums left;
    RunFigures figures;
  };

  QString Problem(const engine::MatchParams& params) const;
  void Finished(WorkerJob<Built>::Outcome outcome);
  void ShowState(const QString& state);

  MapPanel& m_panel;
  StudyState& m_study;
  const MatchOptionsPanel& m_options;
  WorkerJob<Built> m_job;
  int m_runNumber = 0;
  QElapsedTimer m_clock;
  QTimer m_liveTimer;
};

}  // namespace stereoprobe::app
