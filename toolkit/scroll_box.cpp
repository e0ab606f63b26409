/*
 * Scrolls child widgets by moving them inside the viewport. A resize or a child's placement change
 * leads to Realign, which measures the children, decides which bars show and sets their ranges; a
 * range that clamps a position comes back through scrollContentsBy, which moves the children. File
 * drops take a separate path: drags are accepted while a handler is set and they hold local files,
 * and the drop passes the list on through Dispatch.
 */
#include "toolkit/scroll_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyle>
#include <QUrl>
#include <utility>

#include "toolkit/dispatch.h"
#include <algorithm>

TScrollBox::TScrollBox(QWidget* parent)
    : TWidgetControl<QAbstractScrollArea>(parent),
      FHorz(horizontalScrollBar()),
      FVert(verticalScrollBar()) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::NoFocus);
  // Realign decides when a bar shows, so Qt's own as-needed policy is kept out.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  horizontalScrollBar()->setSingleStep(8);
  verticalScrollBar()->setSingleStep(8);
}

void TScrollBox::SetColor(const QColor& color) {
  QPalette colours = viewport()->palette();
  colours.setColor(QPalette::Window, color);
  // Both roles get the colour, so it shows whichever of them the viewport uses as its background.
  colours.setColor(QPalette::Base, color);
  viewport()->setPalette(colours);
  viewport()->setAutoFillBackground(true);
}

namespace {

QStringList LocalFilesOf(const QMimeData* data) {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    // A mixed drag yields just its local files; web links are left out.
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  return files;
}

}  // namespace

void TScrollBox::SetOnDropFiles(TDropFilesEvent handler) {
  FOnDropFiles = std::move(handler);
  // The viewport receives drags over it and its children, and hands them to the box.
  viewport()->setAcceptDrops(static_cast<bool>(FOnDropFiles));
  setAcceptDrops(static_cast<bool>(FOnDropFiles));
}

void TScrollBox::dragEnterEvent(QDragEnterEvent* event) {
  if (FOnDropFiles && !LocalFilesOf(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TScrollBox::dragMoveEvent(QDragMoveEvent* event) {
  if (FOnDropFiles && !LocalFilesOf(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TScrollBox::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFilesOf(event->mimeData());
  if (!FOnDropFiles || files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The lambda borrows the list by reference, so it has to run before dropEvent returns.
  Dispatch([this, &files] { FOnDropFiles(this, files); });
}

void TScrollBox::ChildPlacementChanged(QWidget* clientArea) {
  if (clientArea == viewport()) Realign();
}

QSize TScrollBox::ContentExtent() const {
  // Children sit at their scrolled places, so the scroll is added back: a child at x 20, 100 wide,
  // with the bar at 30 has its right edge at 150.
  const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  int right = 0;
  int bottom = 0;
  for (QObject* object : viewport()->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // isHidden, not !isVisible: a child that is invisible just because the box is not on screen
    // yet still counts.
    if (child == nullptr || child->isHidden()) continue;
    right = std::max(right, child->x() + child->width() + scrolled.x());
    bottom = std::max(bottom, child->y() + child->height() + scrolled.y());
  }
  return {right, bottom};
}

void TScrollBox::Realign() {
  // Setting a range may clamp a position, which scrolls the children; that is no change of
  // the content's extent, so it must not start another realignment.
  if (FRealigning) return;
  FRealigning = true;
  const QSize extent = ContentExtent();
  const int frame = frameWidth();
  // Measured from the box, because the viewport's size already depends on the bars shown now.
  const int innerWidth = width() - 2 * frame;
  const int innerHeight = height() - 2 * frame;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // A bar shown on one axis narrows the other axis, which may then need its own bar.
  bool needHorz = extent.width() > innerWidth;
  bool needVert = extent.height() > innerHeight - (needHorz ? bar : 0);
  // Content of 90 x 120 in an inner 100 x 100 with 16-pixel bars first needs a vertical bar alone;
  // that leaves 84 of width, so 90 now needs a horizontal one too. The vertical need cannot change
  // again, as this step adds a horizontal bar only when the vertical one is there.
  needHorz = extent.width() > innerWidth - (needVert ? bar : 0);
  const int visibleWidth = innerWidth - (needVert ? bar : 0);
  const int visibleHeight = innerHeight - (needHorz ? bar : 0);
  // A new policy can resize the viewport and so call resizeEvent; FRealigning stops the nested
  // Realign.
  setHorizontalScrollBarPolicy(needHorz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(needVert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  horizontalScrollBar()->setPageStep(std::max(1, visibleWidth));
  verticalScrollBar()->setPageStep(std::max(1, visibleHeight));
  horizontalScrollBar()->setRange(0, std::max(0, extent.width() - visibleWidth));
  verticalScrollBar()->setRange(0, std::max(0, extent.height() - visibleHeight));
  FRealigning = false;
}

void TScrollBox::scrollContentsBy(int dx, int dy) {
  // dy is the old position minus the new: the bar going from 0 to 10 gives -10 and the children
  // move up. Hidden children move as well, so they are in place when shown.
  for (QObject* object : viewport()->children()) {
    if (auto* child = qobject_cast<QWidget*>(object)) child->move(child->pos() + QPoint(dx, dy));
  }
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Realign();
}
