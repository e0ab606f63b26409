/*
 * Turns Qt's paint and mouse events into calls of Paint, OnClick and OnMouseMove. A left press
 * arms FPressed and the left release disarms it, so a click needs both; the handlers are called
 * through Dispatch.
 */
#include "toolkit/paint_box.h"

#include <QMouseEvent>
#include <cmath>

#include "toolkit/application.h"

namespace {

// Rounds down rather than towards zero: -0.4 becomes -1, outside the control, where a plain cast
// would give pixel 0.
QPoint PixelOf(const QMouseEvent* event) {
  const QPointF at = event->position();
  return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

TShiftState ShiftOf(const QMouseEvent* event) {
  TShiftState shift = 0;
  if (event->modifiers() & Qt::ShiftModifier) shift |= ssShift;
  if (event->modifiers() & Qt::AltModifier) shift |= ssAlt;
  if (event->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
  if (event->buttons() & Qt::LeftButton) shift |= ssLeft;
  if (event->buttons() & Qt::RightButton) shift |= ssRight;
  if (event->buttons() & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

}  // namespace

TPaintBox::TPaintBox(QWidget* parent) : TWidgetControl<QWidget>(parent) {
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TPaintBox::Render(QPainter& canvas) {
  canvas.save();
  canvas.setFont(font());
  canvas.setPen(palette().color(QPalette::WindowText));
  Paint(canvas);
  canvas.restore();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  Paint(canvas);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FPressed = true;
  event->accept();
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !FPressed) return;
  FPressed = false;
  if (!rect().contains(PixelOf(event))) return;
  // Stored before the handler runs, so that OnClick can read Clicked().
  FClicked = PixelOf(event);
  Dispatch([this] {
    if (OnClick) OnClick(this);
  });
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = PixelOf(event);
  const TShiftState shift = ShiftOf(event);
  Dispatch([&] {
    if (OnMouseMove) OnMouseMove(this, shift, at.x(), at.y());
  });
}
