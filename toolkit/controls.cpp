#include "toolkit/controls.h"

#include "toolkit/application.h"
#include "toolkit/image.h"
#include "toolkit/scroll_box.h"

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

void TControl::PlacementChanged() {
  if (TScrollBox* box = TScrollBox::Holding(Widget())) box->Realign();
}

TEdit::TEdit(QWidget* parent) : TWidgetControl<QLineEdit>(parent) {}

void TEdit::SetText(const QString& text) {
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
