#pragma once

#include <QColor>
#include <QImage>
#include <vector>

#include "core/plot_axis.h"
#include "toolkit/paint_box.h"

// A path over the grid: one row value per column (drawn at the row's centre; a non-finite
// value leaves a gap).
struct TSlicePath {
  std::vector<float> Rows;
  QColor Colour;
  int Width = 1;  // pixels of the line
};

// A grid of integer values drawn as grey levels, darkest for the smallest value that counts and
// white for the largest, stretched over the control without smoothing; column numbers below,
// row numbers on the left (the first row at the bottom), paths and one marked column above it.
// Cells that do not count (a window beyond the frame's edge, whose cost is mostly the edge's
// penalty) are drawn in one neutral colour and leave the grey scale to the others.
class TSliceView : public TPaintBox {
  Q_OBJECT

 public:
  explicit TSliceView(QWidget* parent);

  // values[(row - firstRow) * columns + (column - 1)] for columns 1..columns and rows
  // firstRow..firstRow + rows - 1; counts in the same layout, 0 for a cell that does not count
  // (empty: every cell counts; when none counts, all do).
  void SetGrid(int columns, int rows, int firstRow, const std::vector<int32_t>& values,
               const std::vector<uint8_t>& counts = {});
  void SetPaths(std::vector<TSlicePath> paths);
  void SetMarkedColumn(int column);  // 0: none
  const QImage& Grid() const { return FGrid; }
  const std::vector<TSlicePath>& Paths() const { return FPaths; }
  int MarkedColumn() const { return FMarkedColumn; }

 protected:
  void Paint(QPainter& canvas) override;

 private:
  stereoprobe::PlotAxis AxisX() const;
  stereoprobe::PlotAxis AxisY() const;
  void PaintNumbers(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);

  QImage FGrid;  // one pixel per cell, the first row at the bottom
  int FFirstRow = 0;
  std::vector<TSlicePath> FPaths;
  int FMarkedColumn = 0;
};
