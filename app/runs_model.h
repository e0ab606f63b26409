#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <optional>
#include <vector>

#include "app/map_run.h"
#include "app/study_state.h"
#include "engine/scores.h"

namespace stereoprobe::app {

// The runs table: one row per kept run (the last eight, the oldest going first), its cells
// read from the run itself: method, penalties, radius, range, checks, milliseconds and, against
// a truth of the run's size, bad 2.0, density and avgerr with the holes mode chosen.
class RunsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  RunsModel(const StudyState& study, QObject* parent);

  void add(std::shared_ptr<const MapRun> run);
  std::shared_ptr<const MapRun> runAt(int row) const;
  // A new truth or holes mode scores every run again.
  void rescore(engine::HolesMode holes);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::optional<engine::Scores> scoresOf(const MapRun& run) const;
  QString cell(size_t row, int column) const;

  const StudyState& m_study;
  engine::HolesMode m_holes = engine::HolesMode::Bad;
  std::vector<std::shared_ptr<const MapRun>> m_runs;    // oldest first
  std::vector<std::optional<engine::Scores>> m_scores;  // per run, against the study's truth
};

}  // namespace stereoprobe::app
