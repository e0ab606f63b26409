/*
 * Paints a grid of integers as coloured, numbered cells with captions on two sides. The setters
 * replace the stored data and request a repaint; Paint then works out cell sizes and the colour
 * scale afresh from the control's size and the values. Colours are therefore relative to the table
 * shown, and the same number may look different in another table.
 */
#include "toolkit/heat_table.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCaptionWidth = 24;   // pixels left of the cells for the line captions
constexpr int kCaptionHeight = 14;  // pixels above the cells for the column captions
const QColor kLow(255, 250, 225);
const QColor kHigh(30, 70, 160);
const QColor kOutline(220, 0, 0);

// Mixes each channel separately: 0 gives kLow, 1 gives kHigh, and 0.5 gives (143, 160, 193), since
// red is 255 - 112.5 = 142.5, rounded to 143.
QColor Blend(double fraction) {
  const auto mix = [fraction](int low, int high) {
    return static_cast<int>(std::lround(low + (high - low) * fraction));
  };
  return QColor(mix(kLow.red(), kHigh.red()), mix(kLow.green(), kHigh.green()),
                mix(kLow.blue(), kHigh.blue()));
}

}  // namespace

THeatTable::THeatTable(QWidget* parent) : TPaintBox(parent) {}

void THeatTable::SetCells(int columns, std::vector<int32_t> values, std::vector<bool> outlined) {
  FColumns = columns;
  FValues = std::move(values);
  FOutlined = std::move(outlined);
  update();
}

void THeatTable::SetCaptions(QStringList across, QStringList down) {
  FAcross = std::move(across);
  FDown = std::move(down);
  update();
}

void THeatTable::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), palette().color(QPalette::Window));
  if (FColumns <= 0 || FValues.empty()) return;
  const int lines = static_cast<int>(FValues.size()) / FColumns;
  // Whole pixels keep the cells equal, and the remainder stays background: a width of 200 with 5
  // columns gives 176 / 5 = 35, leaving one pixel at the right.
  const int cellWidth = (width() - kCaptionWidth) / FColumns;
  const int cellHeight = (height() - kCaptionHeight) / lines;
  const auto [low, high] = std::minmax_element(FValues.begin(), FValues.end());
  // At least 1, so a table of equal values divides 0 by 1 and comes out palest instead of dividing
  // by zero.
  const double span = std::max<double>(1.0, static_cast<double>(*high) - *low);
  canvas.setPen(palette().color(QPalette::WindowText));
  // A caption list shorter than the table leaves the remaining columns unnamed.
  for (int column = 0; column < FColumns && column < FAcross.size(); ++column) {
    canvas.drawText(QRect(kCaptionWidth + column * cellWidth, 0, cellWidth, kCaptionHeight),
                    Qt::AlignCenter, FAcross[column]);
  }
  for (int line = 0; line < lines && line < FDown.size(); ++line) {
    canvas.drawText(QRect(0, kCaptionHeight + line * cellHeight, kCaptionWidth - 2, cellHeight),
                    Qt::AlignRight | Qt::AlignVCenter, FDown[line]);
  }
  for (int line = 0; line < lines; ++line) {
    for (int column = 0; column < FColumns; ++column) {
      const size_t k = static_cast<size_t>(line) * FColumns + column;
      const double fraction = (FValues[k] - *low) / span;
      const QRect cell(kCaptionWidth + column * cellWidth, kCaptionHeight + line * cellHeight,
                       cellWidth, cellHeight);
      canvas.fillRect(cell, Blend(fraction));
      // Cells past the middle of the scale are dark, so their number turns white to stay readable.
      canvas.setPen(fraction > 0.5 ? Qt::white : Qt::black);
      canvas.drawText(cell, Qt::AlignCenter, QString::number(FValues[k]));
      // The flags may be fewer than the cells; a cell without one gets no outline.
      if (k < FOutlined.size() && FOutlined[k]) {
        canvas.setPen(QPen(kOutline, 2));
        // Drawn one pixel in, the two-pixel pen stays within the cell. Otherwise the fill of the
        // next cell, painted later, would cover part of it.
        canvas.drawRect(cell.adjusted(1, 1, -1, -1));
      }
    }
  }
}
