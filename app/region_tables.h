#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include "engine/map_regions.h"

namespace stereoprobe::app {

// The regions table under the map: region, pixels and bad T of the shown run, read from its
// figures (none: no rows).
class RegionsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RegionsModel(QObject* parent);

  // The figures shown; they must outlive the model's use of them (the run keeps them).
  void SetFigures(const engine::MapRegions* figures, double badThreshold);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const engine::MapRegions* m_figures = nullptr;
  double m_badThreshold = 2;
};

// The legend of the causes picture: each cause's colour (beside its name), name and count of
// bad pixels, and its share of the bad ones.
class CauseLegendModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CauseLegendModel(QObject* parent);

  void SetFigures(const engine::MapRegions* figures);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const engine::MapRegions* m_figures = nullptr;
};

// A run's colour on the sparsification plot and beside its number in the runs table: a few
// colours far apart, taken in turn by run number.
QColor RunColour(int number);

// A cause's colour in the picture, as a colour of the window.
QColor CauseColour(engine::Cause cause);

}  // namespace stereoprobe::app
