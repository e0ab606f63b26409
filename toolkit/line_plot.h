#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <vector>

#include "core/plot_axis.h"
#include "toolkit/paint_box.h"

// One line of a TLinePlot: points in the plot's units, joined in order; a point whose Y is not
// finite breaks the line there.
struct TPlotLine {
  std::vector<QPointF> Points;
  QColor Colour;
  Qt::PenStyle Style = Qt::SolidLine;
  QString Name;  // what the numbers copied with the plot call it
};

// A line of the legend: a short stroke in a colour and style, and what it stands for.
struct TPlotKey {
  QColor Colour;
  Qt::PenStyle Style = Qt::SolidLine;
  QString Caption;
};

// Lines over fixed ranges of X and Y, with axes, ticks, numbers, the axes' captions and a
// legend in the top left corner; no lines, an empty frame with a note in it.
class TLinePlot : public TPaintBox {
  Q_OBJECT

 public:
  explicit TLinePlot(QWidget* parent);

  void SetRanges(double lowX, double highX, double lowY, double highY);
  void SetCaptions(const QString& x, const QString& y);
  void SetLines(std::vector<TPlotLine> lines, std::vector<TPlotKey> legend);
  // Shown in the middle while there are no lines: why there are none.
  void SetNote(const QString& note);
  const std::vector<TPlotLine>& Lines() const { return FLines; }
  const std::vector<TPlotKey>& Legend() const { return FLegend; }
  QString Note() const { return FNote; }
  // The lines' numbers as a spreadsheet pastes them: a header of X and the lines' names, then
  // one row per X of the first line (every line shares its X), tab-separated, LF-ended.
  QString TabSeparated() const;

 protected:
  void Paint(QPainter& canvas) override;

 private:
  stereoprobe::PlotAxis AxisX() const;
  stereoprobe::PlotAxis AxisY() const;
  void PaintAxes(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);
  void PaintLegend(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);

  double FLowX = 0, FHighX = 1, FLowY = 0, FHighY = 1;
  QString FCaptionX, FCaptionY;
  std::vector<TPlotLine> FLines;
  std::vector<TPlotKey> FLegend;
  QString FNote;
};
