#pragma once

#include <QImage>
#include <QWidget>

#include "toolkit/controls.h"
#include "toolkit/picture.h"


// A picture control. Stretched pictures are drawn nearest-neighbour: the user studies single
// pixels, so none may be blurred into its neighbours. It takes no focus, so a click on it
// leaves the focus where it was.
//
// Pointer events: a move is reported in the control's own coordinates, also outside it while
// a button pressed on it is held; a click is a left press and release on the control. A shown
// image takes every pointer event over its rectangle, transparent parts included, even without
// handlers, so an image lying above another one hides the events from it.
class TImage : public TWidgetControl<QWidget> {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent);

  void SetPicture(const QImage& picture);
  void LoadFromFile(const QString& path) { SetPicture(LoadPicture(path)); }
  const QImage& Picture() const { return FPicture; }
  void SetStretch(bool stretch);
  void SetTransparent(bool transparent);

  TNotifyEvent OnClick;
  TMouseMoveEvent OnMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Prepare();

  QImage FPicture;  // as loaded
  QImage FShown;    // as drawn: with its transparent colour cleared when Transparent is set
  bool FStretch = false;
  bool FTransparent = false;
  bool FPressed = false;  // the left button went down on this control and is still held
};
