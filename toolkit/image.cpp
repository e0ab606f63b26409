/*
 * Shows a picture, stretched or at its own size, and turns Qt mouse events into clicks and moves.
 * Picture and transparency changes pass through Prepare, which rebuilds the drawn copy before a
 * repaint, while stretching needs the repaint alone. A click is assembled from two events, with
 * FPressed carrying the press over to the release. Handlers run inside Dispatch.
 */
#include "toolkit/image.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "toolkit/dispatch.h"

namespace {

TShiftState ShiftOf(const QMouseEvent* event) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = event->modifiers();
  const Qt::MouseButtons buttons = event->buttons();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

// Rounds down, not towards zero: a pointer at -0.5 is in pixel -1, outside the control, where a
// plain cast would give 0 and count it as inside.
QPoint PixelOf(const QMouseEvent* event) {
  const QPointF at = event->position();
  return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

}  // namespace

TImage::TImage(QWidget* parent) : TWidgetControl<QWidget>(parent) {
  // Without tracking, Qt sends moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TImage::SetPicture(const QImage& picture) {
  FPicture = picture;
  Prepare();
}

void TImage::SetStretch(bool stretch) {
  FStretch = stretch;
  update();
}

void TImage::SetTransparent(bool transparent) {
  FTransparent = transparent;
  Prepare();
}

void TImage::Prepare() {
  // Made from the untouched original each time, so transparency can be switched off again.
  FShown = FTransparent ? TransparentCopy(FPicture) : FPicture;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  if (FShown.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (FStretch) {
    painter.drawImage(rect(), FShown);
  } else {
    painter.drawImage(0, 0, FShown);
  }
}

void TImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FPressed = true;
  event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  // Accepting keeps the event from travelling on to the parent widget.
  event->accept();
  if (event->button() != Qt::LeftButton || !FPressed) return;
  // Cleared before the position test, so a release outside ends the press without a click and a
  // later release cannot complete it.
  FPressed = false;
  if (!rect().contains(PixelOf(event))) return;
  Dispatch([this] {
    if (OnClick) OnClick(this);
  });
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = PixelOf(event);
  const TShiftState shift = ShiftOf(event);
  Dispatch([&] {
    if (OnMouseMove) OnMouseMove(this, shift, at.x(), at.y());
  });
}
