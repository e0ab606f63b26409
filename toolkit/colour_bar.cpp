/*
 * Draws a vertical colour scale with numbers beside it and a separate swatch below. The setters
 * store their data and ask for a repaint, and Paint later builds the picture from those fields.
 * Bar and ticks share the same top and bottom rows, which is what keeps a number level with its
 * colour.
 */
#include "toolkit/colour_bar.h"

#include <cmath>

#include "core/plot_axis.h"

namespace {

constexpr int kBarWidth = 16;
constexpr int kTopMargin = 18;     // the unit stands above the bar
constexpr int kBottomMargin = 34;  // the swatch for "no value" stands below it
constexpr int kSwatchHeight = 12;
constexpr int kMaxTicks = 8;

}  // namespace

TColourBar::TColourBar(QWidget* parent) : TPaintBox(parent) {}

void TColourBar::SetRamp(std::vector<QRgb> ramp, double low, double high) {
  FRamp = std::move(ramp);
  FLow = low;
  FHigh = high;
  update();
}

void TColourBar::SetNone(QRgb colour, const QString& caption) {
  FNone = colour;
  FNoneCaption = caption;
  update();
}

void TColourBar::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), palette().color(QPalette::Window));
  // With an empty ramp, size() - 1 below would wrap round to a huge index, so the control stays
  // plain background.
  if (FRamp.empty()) return;
  const int top = kTopMargin;
  const int bottom = height() - kBottomMargin;
  const QFontMetrics metrics(font());
  canvas.setPen(palette().color(QPalette::WindowText));
  canvas.drawText(0, metrics.ascent(), FUnit);
  for (int y = top; y <= bottom; ++y) {
    // Row to colour, for example: a height of 152 gives top 18 and bottom 118, so row 68 has
    // fraction 0.5 and, in a ramp of 256 colours, index 128. The test avoids 0/0 when the bar is
    // one row high; in a lower control the loop does not run.
    const double fraction = bottom == top ? 0.0 : static_cast<double>(bottom - y) / (bottom - top);
    const auto index = static_cast<size_t>(std::lround(fraction * (FRamp.size() - 1)));
    canvas.setPen(QColor::fromRgb(FRamp[index]));
    canvas.drawLine(0, y, kBarWidth - 1, y);
  }
  const stereoprobe::PlotAxis axis = stereoprobe::plotAxis(FLow, FHigh, bottom, top);
  canvas.setPen(palette().color(QPalette::WindowText));
  for (int64_t tick : stereoprobe::integerTicks(axis, kMaxTicks)) {
    const int at = static_cast<int>(std::lround(pixelOf(axis, static_cast<double>(tick))));
    canvas.drawLine(kBarWidth, at, kBarWidth + 3, at);
    // drawText takes the baseline, so half the ascent is added to centre the digits on the tick.
    canvas.drawText(kBarWidth + 5, at + metrics.ascent() / 2, QString::number(tick));
  }
  const int swatchTop = height() - kSwatchHeight - 2;
  canvas.fillRect(0, swatchTop, kBarWidth, kSwatchHeight, QColor::fromRgb(FNone));
  canvas.drawText(kBarWidth + 5, swatchTop + metrics.ascent(), FNoneCaption);
}
