/*
 * Serves the kept runs to a Qt view as a flat table whose cell text is made on request. Scores are
 * computed once, when a run is added or on rescore, and cached in m_scores, which runs parallel to
 * m_runs; both must grow and shrink together. Region figures are not cached here: cell asks
 * RunRegions each time, so refigure has only to announce that cells changed.
 */
#include "app/runs_model.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "core/decimal.h"
#include "core/study_text.h"
#include "app/region_tables.h"
#include "engine/names.h"

namespace stereoprobe::app {

namespace {

constexpr size_t kKeptRuns = 8;  // maps kept for the runs table; the oldest goes

// The order is that of the columns on screen, and kColumns, being last, is their count. A new
// column needs a case in both cell and headerData, or it stays blank.
enum Column { kNumber, kCost, kCensus, kAggregation, kPenalties, kRadius, kRange, kChecks, kMilliseconds, kBad2,
              kDensity, kAvgerr, kBadOccluded, kBadTextureless, kBadDiscontinuity, kRatioArea, kColumns };

// The regions the runs table gives bad T over, by column.
engine::Region RegionOf(int column) {
  // Whatever is not one of the first two falls to Discontinuity, so callers pass only the three
  // region columns.
  switch (column) {
    case kBadOccluded: return engine::Region::Occluded;
    case kBadTextureless: return engine::Region::Textureless;
    default: return engine::Region::Discontinuity;
  }
}

// The key has to be one the score names know, since the result is dereferenced at once.
const engine::names::Score& scoreKeyed(const char* key) { return *engine::names::scoreKeyed(key); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Two decimals, as the scores; nothing over no pixels.
QString Percent(double value) { return std::isfinite(value) ? Text(fixedText(value, 2)) : QString(); }

}  // namespace

RunsModel::RunsModel(const StudyState& study, const RunRegions& regions, QObject* parent)
    : QAbstractTableModel(parent), m_study(study), m_regions(regions) {}

void RunsModel::add(std::shared_ptr<const MapRun> run) {
  // Equality is enough because runs are added here alone, one at a time. With runs 1 to 8 kept,
  // adding 9 removes row 0 and inserts row 7, leaving 2 to 9. Qt needs each change enclosed in its
  // own begin and end calls.
  if (m_runs.size() == kKeptRuns) {
    beginRemoveRows({}, 0, 0);
    m_runs.erase(m_runs.begin());
    m_scores.erase(m_scores.begin());
    endRemoveRows();
  }
  const int row = static_cast<int>(m_runs.size());
  beginInsertRows({}, row, row);
  // Scored before the move below, which leaves run null.
  m_scores.push_back(scoresOf(*run));
  m_runs.push_back(std::move(run));
  endInsertRows();
}

std::shared_ptr<const MapRun> RunsModel::runAt(int row) const {
  // A row outside the table, such as -1 for no selection, gives null.
  if (row < 0 || row >= static_cast<int>(m_runs.size())) return nullptr;
  return m_runs[static_cast<size_t>(row)];
}

void RunsModel::rescore(engine::HolesMode holes) {
  // Set first, because scoresOf reads it; runs added later are scored with it too.
  m_holes = holes;
  for (size_t k = 0; k < m_runs.size(); ++k) m_scores[k] = scoresOf(*m_runs[k]);
  // With no rows the last index would have row -1 and be invalid, hence the check.
  if (!m_runs.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

void RunsModel::refigure() {
  // The range starts at the number column because setOverlaid relies on this signal to redraw the
  // colours there.
  if (!m_runs.empty()) emit dataChanged(index(0, kNumber), index(rowCount() - 1, kColumns - 1));
}

void RunsModel::setOverlaid(std::vector<int> numbers) {
  m_overlaid = std::move(numbers);
  refigure();
}

// Only against a truth of the run's own size: a truth of other frames says nothing of it.
std::optional<engine::Scores> RunsModel::scoresOf(const MapRun& run) const {
  const auto& truth = m_study.truth();
  // No scores leaves the run's three score cells blank, which keeps "not scored" apart from a
  // score of zero.
  if (!truth || truth->width != run.map.width || truth->height != run.map.height) return std::nullopt;
  return engine::scoreMap(run.map.disparity, *truth, m_holes);
}

int RunsModel::rowCount(const QModelIndex& parent) const {
  // Qt asks for the children of a cell as well; a flat table has none.
  return parent.isValid() ? 0 : static_cast<int>(m_runs.size());
}

int RunsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RunsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DecorationRole && index.column() == kNumber) {
    const int number = m_runs[static_cast<size_t>(index.row())]->number;
    if (std::find(m_overlaid.begin(), m_overlaid.end(), number) != m_overlaid.end()) return RunColour(number);
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  return cell(static_cast<size_t>(index.row()), index.column());
}

QString RunsModel::cell(size_t row, int column) const {
  const MapRun& run = *m_runs[row];
  const engine::MatchParams& p = run.params;
  const bool census = p.cost == engine::CostKind::Census;
  const bool semiGlobal = p.aggregation != engine::Aggregation::Box;
  const std::optional<engine::Scores>& scores = m_scores[row];
  // Null until the run's regions are counted for the truth and mode in force, which blanks the
  // four region columns.
  const engine::MapRegions* figures = m_regions.Of(run);
  // The key picks a pointer to a member of Scores, so one lambda serves every score column.
  const auto score = [&](const char* key) {
    return scores ? Text(fixedText((*scores).*scoreKeyed(key).value, 2)) : QString();
  };
  switch (column) {
    case kNumber: return QString::number(run.number);
    case kCost: return QString::fromUtf8(engine::names::of(p.cost).cell);
    case kCensus: return census ? QString::number(p.censusRadius) : QString();
    case kAggregation:
      return QCoreApplication::translate(engine::names::kCaptionContext, engine::names::of(p.aggregation).cell);
    case kPenalties: {
      // Penalties show for any aggregation but Box.
      if (!semiGlobal) return {};
      const engine::Penalties penalties = engine::penaltiesOf(p);
      return QString("%1/%2").arg(penalties.p1).arg(penalties.p2);
    }
    case kRadius: return QString::number(p.radius);
    case kRange: return QString("%1..%2").arg(p.minDisparity).arg(p.maxDisparity);
    case kChecks: {
      // Presence is tested, not value: a uniqueness of 10, a tolerance of 1 and subpixel give "U10
      // LR1 sub", and a uniqueness set to 0 still shows as "U0".
      QStringList checks;
      if (p.uniquenessPercent) checks << QString("U%1").arg(*p.uniquenessPercent);
      if (p.leftRightTolerance) checks << QString("LR%1").arg(*p.leftRightTolerance);
      if (p.subpixel) checks << "sub";
      return checks.join(' ');
    }
    case kMilliseconds: return QString::number(run.milliseconds);
    case kBad2: return score("bad_2");
    case kDensity: return score("density");
    case kAvgerr: return score("avgerr");
    case kBadOccluded:
    case kBadTextureless:
    case kBadDiscontinuity:
      // The region's enum value is the index into the report, so the two orders must agree. A
      // percentage that is not finite becomes an empty cell.
      return figures ? Percent(figures->report.regions[static_cast<size_t>(RegionOf(column))].badPercent()) : QString();
    case kRatioArea:
      return figures ? Percent(figures->sparsification[static_cast<size_t>(engine::Confidence::Ratio)].area) : QString();
  }
  return {};
}

QVariant RunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The base class numbers the rows from 1 by position, which parts from the run number once the
  // oldest run has gone.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kNumber: return QString("№");
    case kCost: return tr("стоимость");
    case kCensus: return QString("c");
    case kAggregation: return tr("агрегация");
    case kPenalties: return QString("P1/P2");
    case kRadius: return QString("r");
    case kRange: return QString("d");
    case kChecks: return tr("проверки");
    case kMilliseconds: return tr("мс");
    case kBad2: return QString::fromUtf8(scoreKeyed("bad_2").caption);
    case kDensity: return QString::fromUtf8(scoreKeyed("density").caption);
    case kAvgerr: return QString::fromUtf8(scoreKeyed("avgerr").caption);
    case kBadOccluded:
    case kBadTextureless:
    case kBadDiscontinuity:
      // The threshold comes from the same rules CountRegions counts by, so heading and figures
      // change together.
      return QString::fromStdString(engine::names::badCaption(kWindowRegionRules.badThreshold)) + " " +
             QCoreApplication::translate(engine::names::kCaptionContext, engine::names::of(RegionOf(section)).caption);
    case kRatioArea:
      return "AUC " + QString::fromUtf8(engine::names::of(engine::Confidence::Ratio).cell);
  }
  return {};
}

}  // namespace stereoprobe::app
