/*
 * Draws the grid, ticks, numbers and border shared by the plots. For each axis it asks
 * integerTicks for the values and pixelOf for their places; the border comes last, over the ends
 * of the grid lines. The painter is left with a black pen and no brush.
 */
#include "toolkit/plot_frame.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxTicksX = 10;
constexpr int kMaxTicksY = 6;
constexpr int kTickLength = 4;  // pixels outside the frame
const QColor kGrid(225, 225, 225);

}  // namespace

void PaintPlotFrame(QPainter& canvas, const QFontMetrics& metrics, const stereoprobe::PlotAxis& x,
                    const stereoprobe::PlotAxis& y) {
  const QRect area(QPoint(x.first, y.last), QPoint(x.last, y.first));
  for (int64_t tick : stereoprobe::integerTicks(x, kMaxTicksX)) {
    // Rounded once, so that grid line, tick and number share one pixel column.
    const int at = static_cast<int>(std::lround(pixelOf(x, static_cast<double>(tick))));
    canvas.setPen(kGrid);
    canvas.drawLine(at, area.top(), at, area.bottom());
    canvas.setPen(Qt::black);
    canvas.drawLine(at, area.bottom(), at, area.bottom() + kTickLength);
    const QString number = QString::number(tick);
    canvas.drawText(at - metrics.horizontalAdvance(number) / 2, area.bottom() + kTickLength + metrics.ascent(), number);
  }
  for (int64_t tick : stereoprobe::integerTicks(y, kMaxTicksY)) {
    const int at = static_cast<int>(std::lround(pixelOf(y, static_cast<double>(tick))));
    canvas.setPen(kGrid);
    canvas.drawLine(area.left(), at, area.right(), at);
    canvas.setPen(Qt::black);
    canvas.drawLine(area.left() - kTickLength, at, area.left(), at);
    const QString number = QString::number(tick);
    // Subtracting the number's width aligns numbers on the right, 2 pixels short of the tick; half
    // the ascent centres them on it.
    canvas.drawText(area.left() - kTickLength - 2 - metrics.horizontalAdvance(number), at + metrics.ascent() / 2,
                    number);
  }
  canvas.setPen(Qt::black);
  // With a brush set, drawRect would fill the area and cover the grid.
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(area);
}
