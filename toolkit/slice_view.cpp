#include "toolkit/slice_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeftMargin = 40;
constexpr int kRightMargin = 6;
constexpr int kTopMargin = 4;
constexpr int kBottomMargin = 16;
constexpr int kMaxTicksX = 8;
constexpr int kMaxTicksY = 5;
const QColor kMarkedColumn(0, 170, 255);

}  // namespace

TSliceView::TSliceView(QWidget* parent) : TPaintBox(parent) {}

void TSliceView::SetGrid(int columns, int rows, int firstRow, const std::vector<int32_t>& values) {
  FFirstRow = firstRow;
  if (columns <= 0 || rows <= 0 || values.size() != static_cast<size_t>(columns) * rows) {
    FGrid = QImage();
    update();
    return;
  }
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double span = std::max<double>(1.0, static_cast<double>(*high) - *low);
  FGrid = QImage(columns, rows, QImage::Format_Grayscale8);
  for (int row = 0; row < rows; ++row) {
    uchar* line = FGrid.scanLine(rows - 1 - row);
    const int32_t* source = values.data() + static_cast<size_t>(row) * columns;
    for (int column = 0; column < columns; ++column) {
      line[column] = static_cast<uchar>(std::lround(255.0 * (source[column] - *low) / span));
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
  return stereoprobe::plotAxis(FFirstRow - 0.5, FFirstRow + FGrid.height() - 0.5,
                               height() - kBottomMargin, kTopMargin);
}

void TSliceView::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), palette().color(QPalette::Window));
  if (FGrid.isNull()) return;
  const stereoprobe::PlotAxis x = AxisX();
  const stereoprobe::PlotAxis y = AxisY();
  const QRect area(QPoint(x.first, y.last), QPoint(x.last - 1, y.first - 1));
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  canvas.drawImage(area, FGrid);
  for (const TSlicePath& path : FPaths) {
    canvas.setPen(QPen(path.Colour, path.Width));
    for (size_t k = 0; k < path.Rows.size(); ++k) {
      if (!std::isfinite(path.Rows[k])) continue;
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
    canvas.drawText(x.first - 4 - metrics.horizontalAdvance(number), at + metrics.ascent() / 2, number);
  }
}
