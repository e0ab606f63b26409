#pragma once

#include <QPainter>
#include <QWidget>

#include "toolkit/controls.h"

// A control that draws itself from the arrays it was given (a plot, a slice, a table of
// colours); it takes no focus. Pointer events as a TImage has them: a move is reported in the
// control's own coordinates, also outside it while a button pressed on it is held; a click is a
// left press and release on the control, and Clicked() is the pixel it was released at.
class TPaintBox : public TWidgetControl<QWidget> {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent);

  QPoint Clicked() const { return FClicked; }
  // Draws what the screen shows onto any canvas of the control's size (a picture, an SVG).
  // Paints onto any canvas (a picture, an SVG) exactly as onto the screen: with the box's own
  // font and palette, which a canvas of its own would not have.
  void Render(QPainter& canvas);

  TNotifyEvent OnClick;
  TMouseMoveEvent OnMouseMove;

 protected:
  virtual void Paint(QPainter& canvas) = 0;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool FPressed = false;
  QPoint FClicked;
};
