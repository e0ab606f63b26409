#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/map_run.h"
#include "app/study_state.h"
#include "app/worker_job.h"
#include "engine/map_regions.h"

namespace stereoprobe::app {

// A run's regions, causes and sparsification curves, with the truth and the holes mode they
// were counted against.
struct RunFigures {
  std::shared_ptr<const engine::MapRegions> regions;  // none: not counted
  uint64_t truth = 0;                                  // StudyState::truthGeneration() then
  engine::HolesMode holes = engine::HolesMode::Bad;
};

// The rules the window counts by: the command line's defaults, bad 2.0 as the runs table's.
inline const engine::RegionRules kWindowRegionRules{};

// The regions of every kept run against the study's truth: a build brings its own, counted on
// its worker; a new truth or holes mode counts them again for every run, on a worker too. A run
// is given figures only while they are of the truth and the holes mode in force, so that two
// truths never mix in one view.
class RunRegions : public QObject {
  Q_OBJECT

 public:
  RunRegions(const StudyState& study, QObject* parent);

  // A new run, with what its build counted (or nothing, when no truth fitted it).
  void Add(const std::shared_ptr<const MapRun>& run, RunFigures figures);
  // The runs kept now (the others are forgotten) and the holes mode: counts on a worker what
  // is missing or stale.
  void Refresh(const std::vector<std::shared_ptr<const MapRun>>& runs, engine::HolesMode holes);
  // The run's figures when they are of the study's truth and the holes mode now; null otherwise.
  const engine::MapRegions* Of(const MapRun& run) const;
  // Whether figures for the run are being counted.
  bool Counting() const { return m_job.running(); }
  void WaitForWorkers() { m_job.waitForWorkers(); }

 signals:
  void changed();

 private:
  struct Counted {
    std::vector<std::pair<int, std::shared_ptr<const engine::MapRegions>>> regions;  // by run number
    uint64_t truth = 0;
    engine::HolesMode holes = engine::HolesMode::Bad;
  };
  // What a counting job was started for: it is started again only when that changes.
  struct Asked {
    uint64_t truth = 0;
    engine::HolesMode holes = engine::HolesMode::Bad;
    std::vector<int> runs;  // numbers
    friend bool operator==(const Asked&, const Asked&) = default;
  };
  bool Current(const RunFigures& figures) const;
  void Arrived(WorkerJob<Counted>::Outcome outcome);

  const StudyState& m_study;
  engine::HolesMode m_holes = engine::HolesMode::Bad;
  std::map<int, RunFigures> m_figures;  // by run number
  Asked m_asked;                        // of the running job
  WorkerJob<Counted> m_job;
};

// Everything the regions say of a run, counted as the command-line tools count it.
std::shared_ptr<const engine::MapRegions> CountRegions(const MapRun& run, const engine::GroundTruth& truth,
                                                       engine::HolesMode holes);

}  // namespace stereoprobe::app
