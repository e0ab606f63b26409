#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "toolkit/controls.h"

// One scroll bar of a scroll box, as handlers see it: a position clamped into
// 0 .. (extent of the content - visible extent), read back clamped.
class TControlScrollBar {
 public:
  explicit TControlScrollBar(QScrollBar* bar) : FBar(bar) {}

  int Position() const { return FBar->value(); }
  void SetPosition(int position) { FBar->setValue(position); }

 private:
  QScrollBar* FBar;
};

// A box that scrolls its children. A child's Left and Top are box coordinates: scrolling moves
// every child by the change of position. The extent of the content on an axis is the farthest
// right (bottom) edge of the shown children, counted from the unscrolled origin; a scroll bar
// shows only while the content does not fit, and its range is extent - visible extent.
class TScrollBox : public TWidgetControl<QAbstractScrollArea>, public TPlacementObserver {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* parent);

  TControlScrollBar* HorzScrollBar() { return &FHorz; }
  TControlScrollBar* VertScrollBar() { return &FVert; }
  void SetColor(const QColor& color);

  // Recomputes the extent and the scroll ranges (clamping the positions into them). Children
  // call it whenever they move, resize, show or hide.
  void Realign();
  void ChildPlacementChanged(QWidget* clientArea) override;

  // Local files dropped anywhere on the box, its children included. A drag that carries no
  // local file is not accepted.
  void SetOnDropFiles(TDropFilesEvent handler);
  QWidget* ClientWidget() override { return viewport(); }

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QSize ContentExtent() const;

  TControlScrollBar FHorz;
  TControlScrollBar FVert;
  bool FRealigning = false;
  TDropFilesEvent FOnDropFiles;
};
