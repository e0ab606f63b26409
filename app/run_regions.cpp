/*
 * Keeps region figures under run numbers and hands them out only while their truth generation and
 * holes mode match the present ones. Refresh sets the mode, forgets runs no longer kept and gives
 * one worker job the runs that lack current figures; Arrived files the results and emits changed.
 * Stale entries may stay in the map, since Of hides them.
 */
#include "app/run_regions.h"

#include <algorithm>
#include <set>

#include "toolkit/dispatch.h"

namespace stereoprobe::app {

std::shared_ptr<const engine::MapRegions> CountRegions(const MapRun& run, const engine::GroundTruth& truth,
                                                       engine::HolesMode holes) {
  if (truth.width != run.map.width || truth.height != run.map.height) return nullptr;
  return std::make_shared<const engine::MapRegions>(
      engine::mapRegionsOf(run.left, run.map, truth, nullptr, kWindowRegionRules, holes));
}

RunRegions::RunRegions(const StudyState& study, QObject* parent)
    : QObject(parent),
      m_study(study),
      m_job(this, [this](WorkerJob<Counted>::Outcome outcome) { Dispatch([&] { Arrived(std::move(outcome)); }); }) {}

// Null regions are never current, so Refresh asks again for such a run if the truth fits its size.
bool RunRegions::Current(const RunFigures& figures) const {
  return figures.regions && figures.truth == m_study.truthGeneration() && figures.holes == m_holes;
}

void RunRegions::Add(const std::shared_ptr<const MapRun>& run, RunFigures figures) {
  m_figures[run->number] = std::move(figures);
  emit changed();
}

// The pointer is borrowed from the map entry: Add, Refresh or Arrived may free what it points to,
// so ask again rather than keep it.
const engine::MapRegions* RunRegions::Of(const MapRun& run) const {
  const auto found = m_figures.find(run.number);
  return found != m_figures.end() && Current(found->second) ? found->second.regions.get() : nullptr;
}

void RunRegions::Refresh(const std::vector<std::shared_ptr<const MapRun>>& runs, engine::HolesMode holes) {
  m_holes = holes;
  std::set<int> kept;
  for (const auto& run : runs) kept.insert(run->number);
  std::erase_if(m_figures, [&](const auto& entry) { return !kept.contains(entry.first); });
  const auto& truth = m_study.truth();
  std::vector<std::shared_ptr<const MapRun>> missing;
  Asked asked{m_study.truthGeneration(), holes, {}};
  if (truth) {
    for (const auto& run : runs) {
      if (truth->width != run->map.width || truth->height != run->map.height || Of(*run) != nullptr) continue;
      missing.push_back(run);
      asked.runs.push_back(run->number);
    }
  }
  if (missing.empty()) {
    m_job.cancel();
  } else if (!m_job.running() || asked != m_asked) {
    // Reached only when no job runs or the question differs: a repeated Refresh for runs 3 and 5
    // under the same truth and mode lets the count go on.
    m_asked = asked;
    // The worker counts against its own copy: the study's truth may change meanwhile.
    auto counted = std::make_shared<const engine::GroundTruth>(*truth);
    m_job.start([missing, counted, asked](const std::atomic<bool>& stop, std::atomic<double>&) {
      Counted done{{}, asked.truth, asked.holes};
      for (const auto& run : missing) {
        if (stop.load()) break;
        done.regions.emplace_back(run->number, CountRegions(*run, *counted, asked.holes));
      }
      return done;
    });
  }
  emit changed();
}

void RunRegions::Arrived(WorkerJob<Counted>::Outcome outcome) {
  if (!outcome.result) return;
  for (auto& [number, regions] : outcome.result->regions) {
    if (m_figures.contains(number) || regions) {
      // The stamp is that of the count, not of this moment, so a late result is stored yet hidden
      // by Of.
      m_figures[number] = RunFigures{std::move(regions), outcome.result->truth, outcome.result->holes};
    }
  }
  emit changed();
}

}  // namespace stereoprobe::app
