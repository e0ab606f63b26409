#pragma once

#include <QColor>
#include <QPointF>
#include <vector>

#include "core/plot_axis.h"
#include "toolkit/paint_box.h"

// A vertical line across the plot at X, with a short caption above the plot.
struct TChartMark {
  double X;
  QColor Colour;
  QString Caption;
};

// A line plot of integer values over consecutive integer X, with axes, ticks and numbers,
// vertical marks, and a fitted curve drawn over it; a second series over the same X may join
// it, each then named in a legend. The vertical axis spans every value shown.
class TChart : public TPaintBox {
  Q_OBJECT

 public:
  explicit TChart(QWidget* parent);

  // values[k] is drawn at X = firstX + k; no values, no plot.
  void SetSeries(int firstX, std::vector<int32_t> values);
  void SetMarks(std::vector<TChartMark> marks);
  // Points in the plot's own units, joined by a dashed line; none, no fit.
  void SetFit(std::vector<QPointF> points);
  // A second series over the first one's X (values[k] at X = firstX + k), and the names of
  // both for the legend; no values, no second series and no legend.
  void SetSecondSeries(std::vector<double> values, const QString& firstName, const QString& secondName);
  const std::vector<double>& SecondSeries() const { return FSecond; }

  int FirstX() const { return FFirstX; }
  const std::vector<int32_t>& Series() const { return FValues; }
  const std::vector<TChartMark>& Marks() const { return FMarks; }
  const std::vector<QPointF>& Fit() const { return FFit; }
  // Where X is drawn, in pixels of the control: the column a click must hit to pick X.
  int PixelOfX(int x) const;
  int LastX() const { return FFirstX + static_cast<int>(FValues.size()) - 1; }
  // The series' X nearest to pixel column `left` of the control.
  int SeriesXAt(int left) const;

 protected:
  void Paint(QPainter& canvas) override;

 private:
  stereoprobe::PlotAxis AxisX() const;
  stereoprobe::PlotAxis AxisY() const;
  void PaintAxes(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);
  void PaintMarks(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);
  void PaintLegend(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y);

  int FFirstX = 0;
  std::vector<int32_t> FValues;
  std::vector<TChartMark> FMarks;
  std::vector<QPointF> FFit;
  std::vector<double> FSecond;
  QString FFirstName;
  QString FSecondName;
};
