/*
 * Feeds the regions table and the cause legend to Qt's views from one run's figures, which are
 * read through a pointer and not copied. Setting the figures is wrapped in a model reset, so the
 * views ask again for rows, cells and headers; a null pointer gives no rows. The rows follow the
 * engine's name lists, and the enum value in a list entry, not the row number, picks the count.
 * Two further functions give runs and causes their colours.
 */
#include "app/region_tables.h"

#include <QCoreApplication>
#include <cmath>
#include <iterator>

#include "core/study_text.h"
#include "engine/names.h"

namespace stereoprobe::app {

namespace {

namespace names = engine::names;

QString Caption(const char* caption) { return QCoreApplication::translate(names::kCaptionContext, caption); }

// Two decimals, as the scores show them; nothing over no pixels.
QString Percent(double value) {
  return std::isfinite(value) ? QString::fromStdString(fixedText(value, 2)) : QString();
}

}  // namespace

QColor RunColour(int number) {
  static const QColor kColours[] = {{0, 90, 200}, {200, 40, 40}, {0, 150, 70}, {150, 60, 190},
                                    {220, 130, 0}, {0, 160, 170}, {120, 80, 40}, {230, 60, 150}};
  constexpr int kCount = static_cast<int>(std::size(kColours));
  // Numbers count from 1: run 1 takes the first colour, run 8 the last, run 9 the first again.
  // Adding kCount keeps the index from going negative, as C++ gives -1 % 8 = -1 for number 0.
  return kColours[((number - 1) % kCount + kCount) % kCount];
}

QColor CauseColour(engine::Cause cause) {
  const engine::Rgb8 colour = engine::causeColour(cause, 0);
  return QColor(colour.red, colour.green, colour.blue);
}

RegionsModel::RegionsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RegionsModel::SetFigures(const engine::MapRegions* figures, double badThreshold) {
  // A full reset, because the threshold also changes the text of the last column's header.
  beginResetModel();
  m_figures = figures;
  m_badThreshold = badThreshold;
  endResetModel();
}

int RegionsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || m_figures == nullptr ? 0 : engine::kRegionCount;
}

// The columns stay when there are no figures, so the headers still show over an empty table.
int RegionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant RegionsModel::data(const QModelIndex& index, int role) const {
  // The row check also guards the pointer: without figures rowCount is 0, so any row is turned
  // back before m_figures is read.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const names::RegionName& region = names::regions()[static_cast<size_t>(index.row())];
  const engine::RegionCount& count = m_figures->report.regions[static_cast<size_t>(region.region)];
  switch (index.column()) {
    case 0: return Caption(region.caption);
    case 1: return QString::number(count.pixels);
    default: return Percent(count.badPercent());
  }
}

QVariant RegionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case 0: return tr("область");
    case 1: return tr("пикс.");
    default: return QString::fromStdString(names::badCaption(m_badThreshold)) + ", %";
  }
}

CauseLegendModel::CauseLegendModel(QObject* parent) : QAbstractTableModel(parent) {}

void CauseLegendModel::SetFigures(const engine::MapRegions* figures) {
  beginResetModel();
  m_figures = figures;
  endResetModel();
}

int CauseLegendModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || m_figures == nullptr ? 0 : engine::kCauseCount;
}

int CauseLegendModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CauseLegendModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const names::CauseName& cause = names::causes()[static_cast<size_t>(index.row())];
  // The colour swatch is answered before the filter below, which lets only the display role
  // through.
  if (role == Qt::DecorationRole && index.column() == 0) return CauseColour(cause.cause);
  if (role != Qt::DisplayRole) return {};
  const int64_t count = m_figures->report.causes[static_cast<size_t>(engine::causeIndex(cause.cause))];
  // The share is taken of the bad pixels of the whole map: 25 out of 200 shows as 12.50, and with
  // no bad pixels the cell stays empty instead of dividing by zero.
  const int64_t bad = m_figures->report.regions[static_cast<size_t>(engine::Region::All)].bad;
  switch (index.column()) {
    case 0: return Caption(cause.caption);
    case 1: return QString::number(count);
    default: return bad == 0 ? QString() : Percent(100.0 * double(count) / double(bad));
  }
}

QVariant CauseLegendModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case 0: return tr("причина");
    case 1: return tr("пикс.");
    default: return tr("% плохих");
  }
}

}  // namespace stereoprobe::app
