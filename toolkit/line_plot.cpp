/*
 * Draws curves over fixed X and Y ranges and gives the same numbers out as text. The setters store
 * their arguments and ask for a repaint. Paint derives both axes afresh from the stored ranges and
 * the widget's current size, so a resize needs no further call. It then works from back to front:
 * white ground, frame and captions, curves, legend; without lines it ends with the note.
 */
#include "toolkit/line_plot.h"

#include "toolkit/plot_frame.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Pixels between the control's edge and the plot area: the Y numbers and caption on the left,
// the X numbers and caption below.
constexpr int kLeftMargin = 44;
constexpr int kRightMargin = 10;
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 34;
constexpr int kSwatch = 22;  // pixels of stroke beside a legend caption


}  // namespace

TLinePlot::TLinePlot(QWidget* parent) : TPaintBox(parent) {}

void TLinePlot::SetRanges(double lowX, double highX, double lowY, double highY) {
  FLowX = lowX;
  FHighX = highX;
  FLowY = lowY;
  FHighY = highY;
  update();
}

void TLinePlot::SetCaptions(const QString& x, const QString& y) {
  FCaptionX = x;
  FCaptionY = y;
  update();
}

// The legend is stored as given, not derived from the lines, so the caller keeps their colours and
// styles in step.
void TLinePlot::SetLines(std::vector<TPlotLine> lines, std::vector<TPlotKey> legend) {
  FLines = std::move(lines);
  FLegend = std::move(legend);
  update();
}

void TLinePlot::SetNote(const QString& note) {
  FNote = note;
  update();
}

// The last pixel column is width() - 1, so a control 400 pixels wide maps its X range onto columns
// 44 to 389.
stereoprobe::PlotAxis TLinePlot::AxisX() const {
  return stereoprobe::plotAxis(FLowX, FHighX, kLeftMargin, width() - 1 - kRightMargin);
}

// The bottom pixel goes in first because Y values grow upwards while pixel rows grow downwards. At
// a height of 300 the low end is row 265 and the high end row 8, which is why the plot's
// rectangles take y.last as their top.
stereoprobe::PlotAxis TLinePlot::AxisY() const {
  return stereoprobe::plotAxis(FLowY, FHighY, height() - 1 - kBottomMargin, kTopMargin);
}

QString TLinePlot::TabSeparated() const {
  if (FLines.empty()) return {};
  QStringList header{FCaptionX};
  for (const TPlotLine& line : FLines) header << line.Name;
  QStringList rows{header.join('\t')};
  for (size_t k = 0; k < FLines.front().Points.size(); ++k) {
    QStringList cells{QString::number(FLines.front().Points[k].x())};
    for (const TPlotLine& line : FLines) {
      // Rows are matched by index, not by X value. A line shorter than the first gives NAN here
      // and so an empty cell, which keeps the later columns in place.
      const double y = k < line.Points.size() ? line.Points[k].y() : NAN;
      // Seventeen significant digits are enough to read the same double back.
      cells << (std::isfinite(y) ? QString::number(y, 'g', 17) : QString());
    }
    rows << cells.join('\t');
  }
  return rows.join('\n') + '\n';
}

void TLinePlot::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), Qt::white);
  const stereoprobe::PlotAxis x = AxisX();
  const stereoprobe::PlotAxis y = AxisY();
  PaintAxes(canvas, x, y);
  if (FLines.empty()) {
    const QRect area(QPoint(x.first, y.last), QPoint(x.last, y.first));
    canvas.setPen(Qt::darkGray);
    canvas.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, FNote);
    return;
  }
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setBrush(Qt::NoBrush);
  for (const TPlotLine& line : FLines) {
    canvas.setPen(QPen(line.Colour, 1.5, line.Style));
    // Collects the points since the last gap: Y values 1, 2, NaN, 4, 5 are drawn as two separate
    // strokes of two points.
    QPolygonF piece;
    for (const QPointF& point : line.Points) {
      if (!std::isfinite(point.y())) {
        canvas.drawPolyline(piece);
        piece.clear();
        continue;
      }
      piece << QPointF(pixelOf(x, point.x()), pixelOf(y, point.y()));
    }
    // The loop draws a piece when it meets a gap, so the points after the last gap are still
    // waiting here.
    canvas.drawPolyline(piece);
  }
  canvas.setRenderHint(QPainter::Antialiasing, false);
  PaintLegend(canvas, x, y);
}

void TLinePlot::PaintLegend(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y) {
  const QFontMetrics metrics(font());
  const int left = x.first + 6;
  int baseline = y.last + metrics.ascent() + 4;
  // On a white ground of its own: the curves pass under the legend's corner.
  int widest = 0;
  for (const TPlotKey& key : FLegend) widest = std::max(widest, metrics.horizontalAdvance(key.Caption));
  if (!FLegend.empty()) {
    // The width is 2 pixels of border, the swatch, a gap of 4, the widest caption and 2 more
    // pixels of border.
    canvas.fillRect(left - 2, y.last + 2, kSwatch + 8 + widest, metrics.height() * int(FLegend.size()) + 4,
                    Qt::white);
  }
  for (const TPlotKey& key : FLegend) {
    canvas.setPen(QPen(key.Colour, 2, key.Style));
    canvas.drawLine(left, baseline - metrics.ascent() / 2, left + kSwatch, baseline - metrics.ascent() / 2);
    canvas.setPen(Qt::black);
    canvas.drawText(left + kSwatch + 4, baseline, key.Caption);
    baseline += metrics.height();
  }
}

void TLinePlot::PaintAxes(QPainter& canvas, const stereoprobe::PlotAxis& x, const stereoprobe::PlotAxis& y) {
  const QRect area(QPoint(x.first, y.last), QPoint(x.last, y.first));
  const QFontMetrics metrics(font());
  // Leaves the pen black, and the two captions below are drawn with it.
  PaintPlotFrame(canvas, metrics, x, y);
  canvas.drawText(QRect(area.left(), height() - metrics.height(), area.width(), metrics.height()),
                  Qt::AlignHCenter, FCaptionX);
  // The Y caption reads upwards along the left edge.
  canvas.save();
  // After the turn the text's x runs up the screen and its y runs right, so a rectangle starting
  // at -ascent touches the control's left edge and is centred on the plot's height.
  canvas.translate(metrics.ascent(), area.center().y());
  canvas.rotate(-90);
  canvas.drawText(QRect(-area.height() / 2, -metrics.ascent(), area.height(), metrics.height()), Qt::AlignHCenter,
                  FCaptionY);
  canvas.restore();
}
