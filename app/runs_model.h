#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <optional>
#include <vector>

#include "app/map_run.h"
#include "app/run_regions.h"
#include "app/study_state.h"
#include "engine/scores.h"

namespace stereoprobe::app {

// The runs table: one row per kept run (the last eight, the oldest going first), its cells
// read from the run itself: method, penalties, radius, range, checks, milliseconds and, against
// a truth of the run's size, bad 2.0, density and avgerr with the holes mode chosen, and bad
// 2.0 over the occluded, texture-less and discontinuity pixels with the area under the peak
// ratio's sparsification curve once the run's regions are counted. A run whose curves are
// drawn over the shown one's on the sparsification plot has its colour beside its number.
class RunsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  RunsModel(const StudyState& study, const RunRegions& regions, QObject* parent);

  void add(std::shared_ptr<const MapRun> run);
  std::shared_ptr<const MapRun> runAt(int row) const;
  // A new truth or holes mode scores every run again.
  void rescore(engine::HolesMode holes);
  // The runs' regions were counted: their cells again.
  void refigure();
  const std::vector<std::shared_ptr<const MapRun>>& runs() const { return m_runs; }
  // The runs whose curves are overlaid (by number).
  void setOverlaid(std::vector<int> numbers);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::optional<engine::Scores> scoresOf(const MapRun& run) const;
  QString cell(size_t row, int column) const;

  const StudyState& m_study;
  const RunRegions& m_regions;
  std::vector<int> m_overlaid;
  engine::HolesMode m_holes = engine::HolesMode::Bad;
  std::vector<std::shared_ptr<const MapRun>> m_runs;    // oldest first
  std::vector<std::optional<engine::Scores>> m_scores;  // per run, against the study's truth
};

}  // namespace stereoprobe::app
