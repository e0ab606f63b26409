#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "toolkit/sysutils.h"

enum TCursor { crDefault, crCross, crHandPoint };

// A container that places its children's client area itself (a scroll box sizes its scrolled
// extent to them) is told whenever a child in that client area moves, resizes, shows or hides.
class TPlacementObserver {
 public:
  virtual void ChildPlacementChanged(QWidget* clientArea) = 0;

 protected:
  ~TPlacementObserver() = default;
};

// What every control has: a place in its parent's client area, a size and a visibility flag.
// Setting one takes effect at once; a scroll box holding the control recomputes its extent
// right away, not later from Qt's (deferred) events.
class TControl : public TObject {
 public:
  int Left() const { return Widget()->x(); }
  int Top() const { return Widget()->y(); }
  int Width() const { return Widget()->width(); }
  int Height() const { return Widget()->height(); }
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  void SetBounds(int left, int top, int width, int height);

  // The control's own flag, whether or not its window is shown yet.
  bool Visible() const { return !Widget()->isHidden(); }
  void SetVisible(bool visible);

  void SetHint(const QString& hint) { Widget()->setToolTip(hint); }
  void SetCursor(TCursor cursor);
  void SetName(const QString& name) { Widget()->setObjectName(name); }
  // What a screen reader says for the control.
  void SetAccessibleName(const QString& name) { Widget()->setAccessibleName(name); }

  virtual QWidget* Widget() = 0;
  virtual const QWidget* Widget() const = 0;
  // Where the control's children live; a scroll box keeps them in its viewport.
  virtual QWidget* ClientWidget() { return Widget(); }

 private:
  void PlacementChanged();
};

// A control that is itself the Qt widget standing in for it.
template <class QtWidget>
class TWidgetControl : public QtWidget, public TControl {
 public:
  using QtWidget::QtWidget;

  QWidget* Widget() override { return this; }
  const QWidget* Widget() const override { return this; }
};

// A single-line edit box. Handlers only set and read its text; the user may not type into it
// when it is read-only.
class TEdit : public TWidgetControl<QLineEdit> {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent);

  QString Text() const { return text(); }
  // Setting the text already there changes nothing (and raises no change).
  void SetText(const QString& text);
  void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
};

// A push button; a click takes the focus, as a real button does.
class TButton : public TWidgetControl<QPushButton> {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  TNotifyEvent OnClick;
};

// A button with a picture and no caption; the glyph's bottom-left colour is transparent.
class TBitBtn : public TButton {
  Q_OBJECT

 public:
  explicit TBitBtn(QWidget* parent) : TButton(parent) {}

  void SetGlyph(const QString& picturePath);
};
