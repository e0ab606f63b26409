#include "toolkit/label.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// Qt describes a plain widget to screen readers as a nameless client area; a label is static text.
class TLabelAccessible : public QAccessibleWidget {
 public:
  explicit TLabelAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
};

QAccessibleInterface* LabelAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(TLabel::staticMetaObject.className()) && object != nullptr &&
      object->isWidgetType()) {
    return new TLabelAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

TLabel::TLabel(QWidget* parent) : TWidgetControl<QWidget>(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(LabelAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
}

void TLabel::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  setAccessibleName(caption);
  if (FNameTag != nullptr) FNameTag->setText(caption);
  if (FAutoSize) FitToCaption();
  update();
}

// Qt tells screen readers which label names a control only through a QLabel sibling whose
// buddy the control is; this label draws itself, so a hidden QLabel with its caption stands in.
void TLabel::SetFocusControl(QWidget* control) {
  if (FNameTag == nullptr) {
    FNameTag = new QLabel(FCaption, parentWidget());
    FNameTag->setObjectName(objectName() + QStringLiteral("NameTag"));
    FNameTag->hide();
  }
  FNameTag->setBuddy(control);
}

void TLabel::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  if (FAutoSize) FitToCaption();
}

void TLabel::SetColor(const QColor& color) {
  FColor = color;
  update();
}

void TLabel::SetFontColor(const QColor& color) {
  if (color == FFontColor) return;
  FFontColor = color;
  update();
}

QColor TLabel::FontColor() const {
  return FFontColor.isValid() ? FFontColor : palette().color(QPalette::WindowText);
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
  painter.setPen(FontColor());
  const QFontMetrics metrics(font());
  const int tabStop = kTabStopChars * AverageCharWidth(font());
  int top = 0;
  for (const QString& line : FCaption.split(kLineBreak)) {
    LayOutLine(line, metrics, tabStop, &painter, top);
    top += metrics.height();
  }
}
