#include "toolkit/label.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
constexpr int kTabStopChars = 8;

// The classic average character width weighs the lowercase letters, not every glyph of the
// font as newer fonts' own figure does (Liberation Sans gives 6.5 pixels at 11 pixels high
// where the classic figure is 5): with it a seven-column table fits the label laid out for it.
int AverageCharWidth(const QFont& font) {
  const QString lowercase = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  return static_cast<int>(std::lround(QFontMetricsF(font).horizontalAdvance(lowercase) / 26));
}

// Draws one line (or only measures it when painter is null); returns the width it takes.
int LayOutLine(const QString& line, const QFontMetrics& metrics, int tabStop, QPainter* painter,
               int top) {
  int x = 0;
  const QStringList cells = line.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (painter != nullptr) painter->drawText(x, top + metrics.ascent(), cells[i]);
    x += metrics.horizontalAdvance(cells[i]);
    if (i + 1 < cells.size()) x = (x / tabStop + 1) * tabStop;
  }
  return x;
}

}  // namespace

TLabel::TLabel(QWidget* parent) : TWidgetControl<QWidget>(parent) {}

void TLabel::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  setAccessibleName(caption);
  if (FAutoSize) FitToCaption();
  update();
}

void TLabel::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  if (FAutoSize) FitToCaption();
}

void TLabel::SetColor(const QColor& color) {
  FColor = color;
  update();
}

QSize TLabel::TextSize() const {
  const QFontMetrics metrics(font());
  const QStringList lines = FCaption.split(kLineBreak);
  int width = 0;
  const int tabStop = kTabStopChars * AverageCharWidth(font());
  for (const QString& line : lines) {
    width = std::max(width, LayOutLine(line, metrics, tabStop, nullptr, 0));
  }
  return {width, static_cast<int>(lines.size()) * metrics.height()};
}

void TLabel::FitToCaption() {
  const QSize size = TextSize();
  SetBounds(Left(), Top(), size.width(), size.height());
}

void TLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (FColor.isValid()) painter.fillRect(rect(), FColor);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font());
  const int tabStop = kTabStopChars * AverageCharWidth(font());
  int top = 0;
  for (const QString& line : FCaption.split(kLineBreak)) {
    LayOutLine(line, metrics, tabStop, &painter, top);
    top += metrics.height();
  }
}
