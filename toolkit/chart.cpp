/*
 * Draws an integer series as a line chart, with an optional second series, a dashed fit curve and
 * vertical marks. The setters store their data and ask for a repaint. Paint then works out both
 * axes from the data and the control's current size, so a resize needs no extra bookkeeping, and
 * draws the layers in order, later ones over earlier ones. SeriesXAt uses the same horizontal axis
 * to turn a pixel back into a series position.
 */
#include "toolkit/chart.h"

#include "toolkit/plot_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixels between the control's edge and the plot area: room for the numbers on the left and
// below, for the marks' captions above.
constexpr int kLeftMargin = 52;
constexpr int kRightMargin = 10;
constexpr int kTopMargin = 16;
constexpr int kBottomMargin = 20;
constexpr int kMaxDottedPoints = 128;  // more points than this are drawn as a line alone

// Curve and legend share these colours, so a name keeps matching its line.
const QColor kSeries(20, 60, 150);
const QColor kSecondSeries(230, 120, 0);
const QColor kFit(200, 30, 30);

}  // namespace

TChart::TChart(QWidget* parent) : TPaintBox(parent) {}

// Value k stands at x = firstX + k. Marks, fit and second series stay as they were.
void TChart::SetSeries(int firstX, std::vector<int32_t> values) {
  FFirstX = firstX;
  FValues = std::move(values);
  update();
}

void TChart::SetMarks(std::vector<TChartMark> marks) {
  FMarks = std::move(marks);
  update();
}

// Points are in the units of the data, not in pixels; an empty list removes the curve.
void TChart::SetFit(std::vector<QPointF> points) {
  FFit = std::move(points);
  update();
}

// These values start at the same first x as the main series, one per step. An empty list removes
// the curve and the legend with it.
void TChart::SetSecondSeries(std::vector<double> values, const QString& firstName, const QString& secondName) {
  FSecond = std::move(values);
  FFirstName = firstName;
  FSecondName = secondName;
  update();
}

stereoprobe::PlotAxis TChart::AxisX() const {
  // In a control 200 pixels wide the plot runs from column 52 to 199 - 10 = 189.
  return stereoprobe::plotAxis(FFirstX, LastX(), kLeftMargin, width() - 1 - kRightMargin);
}

// The series must not be empty, since its smallest and largest values are dereferenced; Paint
// checks this first. The fit does not widen the range.
stereoprobe::PlotAxis TChart::AxisY() const {
  const auto [low, high] = std::minmax_element(FValues.begin(), FValues.end());
  int64_t lowest = *low;
  int64_t highest = *high;
  if (!FSecond.empty()) {
    const auto [secondLow, secondHigh] = std::minmax_element(FSecond.begin(), FSecond.end());
    // Rounding outwards keeps the second curve inside the plot: values from 2.3 to 7.6 give the
    // range 2 to 8.
    lowest = std::min<int64_t>(lowest, static_cast<int64_t>(std::floor(*secondLow)));
    highest = std::max<int64_t>(highest, static_cast<int64_t>(std::ceil(*secondHigh)));
  }
  // Pixel rows count downwards, so the lowest value goes with the bottom row. At a height of 200
  // that is row 179, and the highest value is at row 16.
  return stereoprobe::plotAxis(lowest, highest, height() - 1 - kBottomMargin, kTopMargin);
}

int TChart::PixelOfX(int x) const { return static_cast<int>(std::lround(pixelOf(AxisX(), x))); }

int TChart::SeriesXAt(int left) const {
  if (FValues.empty()) return FFirstX;
  return stereoprobe::nearestInteger(AxisX(), left, FFirstX, LastX());
}

void TChart::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), Qt::white);
  if (FValues.empty()) return;
  const stereoprobe::PlotAxis x = AxisX();
  const stereoprobe::PlotAxis y = AxisY();
  PaintAxes(canvas, x, y);
  canvas.setRenderHint(QPainter::Antialiasing, true);
  QPolygonF line;
  for (size_t k = 0; k < FValues.size(); ++k) {
    line << QPointF(pixelOf(x, FFirstX + static_cast<double>(k)), pixelOf(y, FValues[k]));
  }
  canvas.setPen(QPen(kSeries, 1.5));
  canvas.drawPolyline(line);
  if (FValues.size() <= kMaxDottedPoints) {
    canvas.setBrush(kSeries);
    for (const QPointF& point : line) canvas.drawEllipse(point, 2.0, 2.0);
  }
  if (!FSecond.empty()) {
    QPolygonF second;
    for (size_t k = 0; k < FSecond.size(); ++k) {
      second << QPointF(pixelOf(x, FFirstX + static_cast<double>(k)), pixelOf(y, FSecond[k]));
    }
    canvas.setPen(QPen(kSecondSeries, 1.5));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(second);
  }
  if (!FFit.empty()) {
    QPolygonF fit;
    for (const QPointF& point : FFit) fit << QPointF(pixelOf(x, point.x()), pixelOf(y, point.y()));
    canvas.setPen(QPen(kFit, 1.5, Qt::DashLine));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(fit);
  }
  // The marks are upright lines one pixel wide, which stay sharp without smoothing.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  PaintMarks(canvas, x, y);
  if (!FSecond.empty()) PaintLegend(canvas, x, y);
}

// In the plot's top right corner: a short line in each series' colour and its name.
void TChart::PaintLegend(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y) {
  const QFontMetrics metrics(font());
  constexpr int kSwatch = 14;  // pixels of line beside a name
  // The longer name sets the width: names of 40 and 60 pixels give 14 + 4 + 60 = 78, so the legend
  // starts 82 pixels before the plot's right end.
  const int width = kSwatch + 4 + std::max(metrics.horizontalAdvance(FFirstName), metrics.horizontalAdvance(FSecondName));
  const int left = x.last - width - 4;
  // y.last is the plot's top row; text is placed by its baseline, so it starts one ascent lower.
  int baseline = y.last + metrics.ascent() + 2;
  for (const auto& [colour, name] : {std::pair{kSeries, FFirstName}, std::pair{kSecondSeries, FSecondName}}) {
    canvas.setPen(QPen(colour, 2));
    canvas.drawLine(left, baseline - metrics.ascent() / 2, left + kSwatch, baseline - metrics.ascent() / 2);
    canvas.setPen(Qt::black);
    canvas.drawText(left + kSwatch + 4, baseline, name);
    baseline += metrics.height();
  }
}

void TChart::PaintAxes(QPainter& canvas, const stereoprobe::PlotAxis& x,
                       const stereoprobe::PlotAxis& y) {
  const QFontMetrics metrics(font());
  PaintPlotFrame(canvas, metrics, x, y);
}

void TChart::PaintMarks(QPainter& canvas, const stereoprobe::PlotAxis& x,
                        const stereoprobe::PlotAxis& y) {
  const QFontMetrics metrics(font());
  // Captions of marks that stand close together go side by side instead of over each other.
  int captionsEnd = std::numeric_limits<int>::min();
  for (const TChartMark& mark : FMarks) {
    const int at = static_cast<int>(std::lround(pixelOf(x, mark.X)));
    // A mark outside the plot is skipped and takes up no caption space.
    if (at < x.first || at > x.last) continue;
    canvas.setPen(QPen(mark.Colour, 1));
    canvas.drawLine(at, y.last, at, y.first);
    const int width = metrics.horizontalAdvance(mark.Caption);
    // Two marks at 100 and 110 with captions 40 wide: the first caption covers 80 to 120, the
    // second would start at 90 and moves to 124. Marks are expected from left to right, as a later
    // one further left would have its caption pushed to the right too.
    const int left = std::max(at - width / 2, captionsEnd + 4);
    // The caption's baseline is one ascent below the control's top edge, which puts it in the top
    // margin.
    canvas.drawText(left, metrics.ascent(), mark.Caption);
    captionsEnd = left + width;
  }
}
