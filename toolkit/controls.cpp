/*
 * Implements placement, visibility and cursors for controls, and the basic edit box and buttons. A
 * change of bounds or visibility goes to the Qt widget first and is then announced to an enclosing
 * container, which therefore measures the new state.
 */
#include "toolkit/controls.h"

#include "toolkit/dispatch.h"
#include "toolkit/picture.h"

void TControl::SetBounds(int left, int top, int width, int height) {
  Widget()->setGeometry(left, top, width, height);
  PlacementChanged();
}

void TControl::SetVisible(bool visible) {
  Widget()->setVisible(visible);
  PlacementChanged();
}

void TControl::SetCursor(TCursor cursor) {
  switch (cursor) {
    case crDefault: Widget()->unsetCursor(); break;
    case crCross: Widget()->setCursor(Qt::CrossCursor); break;
    case crHandPoint: Widget()->setCursor(Qt::PointingHandCursor); break;
  }
}

// The widget's parent is the client area and that one's parent may be the observing container,
// hence two steps up. A control without a parent, or in an ordinary one, notifies nobody.
void TControl::PlacementChanged() {
  QWidget* client = Widget()->parentWidget();
  if (client == nullptr) return;
  if (auto* container = dynamic_cast<TPlacementObserver*>(client->parentWidget())) {
    container->ChildPlacementChanged(client);
  }
}

TEdit::TEdit(QWidget* parent) : TWidgetControl<QLineEdit>(parent) {}

void TEdit::SetText(const QString& text) {
  // QLineEdit's setText drops the selection and undo history and moves the cursor, even for equal
  // text.
  if (text != QLineEdit::text()) setText(text);
}

TButton::TButton(QWidget* parent) : TWidgetControl<QPushButton>(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
}

void TBitBtn::SetGlyph(const QString& picturePath) {
  const QImage glyph = TransparentCopy(LoadPicture(picturePath));
  setIcon(QIcon(QPixmap::fromImage(glyph)));
  setIconSize(glyph.size());
}
