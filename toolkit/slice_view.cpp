/*
 * Turns a grid of integers into a grey image, one pixel per cell, and paints it stretched over a
 * plot area with paths, a marked column and axis numbers on top. SetGrid does the scaling once and
 * keeps the image and the first row, not the values, so a repaint costs no rescaling. Paint
 * derives both axes from the image and the control's current size, and each layer is placed
 * through them, which keeps the layers aligned after a resize.
 */
#include "toolkit/slice_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The left and bottom margins leave room for the row and column numbers.
constexpr int kLeftMargin = 40;
constexpr int kRightMargin = 6;
constexpr int kTopMargin = 4;
constexpr int kBottomMargin = 16;
constexpr int kMaxTicksX = 8;
constexpr int kMaxTicksY = 5;
const QColor kMarkedColumn(0, 170, 255);
// Cells that do not count: a muted blue, apart from every grey level and from the paths.
constexpr QRgb kNotCounted = 0xFF7A8CA6;

}  // namespace

TSliceView::TSliceView(QWidget* parent) : TPaintBox(parent) {}

void TSliceView::SetGrid(int columns, int rows, int firstRow, const std::vector<int32_t>& values,
                          const std::vector<uint8_t>& counts) {
  FFirstRow = firstRow;
  // Negative sizes become 0 first; converted to size_t as they are, they would wrap to huge
  // counts.
  const size_t cells = static_cast<size_t>(std::max(columns, 0)) * std::max(rows, 0);
  if (columns <= 0 || rows <= 0 || values.size() != cells) {
    FGrid = QImage();
    update();
    return;
  }
  // A mask of the wrong size, or one with no 1 in it, is ignored, so low and high below come from
  // at least one cell.
  const bool masked = counts.size() == cells && std::find(counts.begin(), counts.end(), 1) != counts.end();
  const auto counted = [&](size_t k) { return !masked || counts[k] != 0; };
  int32_t low = std::numeric_limits<int32_t>::max();
  int32_t high = std::numeric_limits<int32_t>::min();
  for (size_t k = 0; k < cells; ++k) {
    if (!counted(k)) continue;
    low = std::min(low, values[k]);
    high = std::max(high, values[k]);
  }
  // The floor of 1 keeps a flat grid from dividing by zero; its counted cells all get level 0.
  // With low 10 and high 60 the span is 50, and the value 35 gets level lround(127.5) = 128.
  const double span = std::max<double>(1.0, static_cast<double>(high) - low);
  FGrid = QImage(columns, rows, QImage::Format_RGB32);
  for (int row = 0; row < rows; ++row) {
    auto* line = reinterpret_cast<QRgb*>(FGrid.scanLine(rows - 1 - row));
    const size_t first = static_cast<size_t>(row) * columns;
    for (int column = 0; column < columns; ++column) {
      const size_t k = first + column;
      if (!counted(k)) {
        line[column] = kNotCounted;
        continue;
      }
      const int level = static_cast<int>(std::lround(255.0 * (values[k] - low) / span));
      line[column] = qRgb(level, level, level);
    }
  }
  update();
}

void TSliceView::SetPaths(std::vector<TSlicePath> paths) {
  FPaths = std::move(paths);
  update();
}

void TSliceView::SetMarkedColumn(int column) {
  FMarkedColumn = column;
  update();
}

// Column X covers X - 0.5 .. X + 0.5, so the cells fill the area edge to edge.
stereoprobe::PlotAxis TSliceView::AxisX() const {
  return stereoprobe::plotAxis(0.5, FGrid.width() + 0.5, kLeftMargin, width() - kRightMargin);
}

stereoprobe::PlotAxis TSliceView::AxisY() const {
  // The bottom pixel is given first, so higher rows lie higher up. Three rows from row 5 span 4.5
  // to 7.5, which puts each whole number at its cell's centre.
  return stereoprobe::plotAxis(FFirstRow - 0.5, FFirstRow + FGrid.height() - 0.5,
                               height() - kBottomMargin, kTopMargin);
}

void TSliceView::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), palette().color(QPalette::Window));
  if (FGrid.isNull()) return;
  const stereoprobe::PlotAxis x = AxisX();
  const stereoprobe::PlotAxis y = AxisY();
  // y.last is the upper end. The two-point QRect includes its bottom-right corner, hence the - 1
  // on both far edges.
  const QRect area(QPoint(x.first, y.last), QPoint(x.last - 1, y.first - 1));
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  canvas.drawImage(area, FGrid);
  for (const TSlicePath& path : FPaths) {
    canvas.setPen(QPen(path.Colour, path.Width));
    for (size_t k = 0; k < path.Rows.size(); ++k) {
      if (!std::isfinite(path.Rows[k])) continue;
      // Index 0 is column 1, so its segment runs from 0.5 to 1.5, the full width of the cell;
      // neighbouring segments form steps with no upright joins.
      const double column = static_cast<double>(k) + 1;
      canvas.drawLine(QPointF(pixelOf(x, column - 0.5), pixelOf(y, path.Rows[k])),
                      QPointF(pixelOf(x, column + 0.5), pixelOf(y, path.Rows[k])));
    }
  }
  if (FMarkedColumn > 0) {
    canvas.setPen(QPen(kMarkedColumn, 1, Qt::DashLine));
    const double at = pixelOf(x, FMarkedColumn);
    canvas.drawLine(QPointF(at, y.last), QPointF(at, y.first));
  }
  PaintNumbers(canvas, x, y);
}

void TSliceView::PaintNumbers(QPainter& canvas, const stereoprobe::PlotAxis& x,
                              const stereoprobe::PlotAxis& y) {
  const QFontMetrics metrics(font());
  canvas.setPen(palette().color(QPalette::WindowText));
  for (int64_t tick : stereoprobe::integerTicks(x, kMaxTicksX)) {
    const QString number = QString::number(tick);
    const int at = static_cast<int>(std::lround(pixelOf(x, static_cast<double>(tick))));
    canvas.drawText(at - metrics.horizontalAdvance(number) / 2, y.first + 2 + metrics.ascent(), number);
  }
  for (int64_t tick : stereoprobe::integerTicks(y, kMaxTicksY)) {
    const QString number = QString::number(tick);
    const int at = static_cast<int>(std::lround(pixelOf(y, static_cast<double>(tick))));
    // drawText takes the baseline, so half the ascent below the tick centres the digits on it;
    // subtracting the text's width aligns the numbers on the right.
    canvas.drawText(x.first - 4 - metrics.horizontalAdvance(number), at + metrics.ascent() / 2, number);
  }
}
