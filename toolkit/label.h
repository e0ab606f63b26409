#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "toolkit/controls.h"

// A caption drawn as a table would be typed: each tab moves on to the next standard tab stop
// (every eight average character widths) and each CR LF starts a new line. A screen reader
// reads the caption exactly as shown: it is the label's accessible name, and the label is
// announced with the role of a label (static text), not as an anonymous piece of the window.
class TLabel : public TWidgetControl<QWidget> {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  // Sizes itself to its caption at every change of it.
  void SetAutoSize(bool autoSize);
  // An opaque label fills its rectangle with this colour; the default label is transparent.
  void SetColor(const QColor& color);
  // The colour of the caption's text; an invalid colour restores the window's text colour.
  void SetFontColor(const QColor& color);
  QColor FontColor() const;
  // The control this label names: screen readers then call the control by the caption (on
  // Linux a list's own name would be its current item), as a label's buddy is called.
  void SetFocusControl(QWidget* control);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize TextSize() const;
  void FitToCaption();

  QString FCaption;
  bool FAutoSize = false;
  QColor FColor;      // invalid while transparent
  QColor FFontColor;  // invalid: the palette's window text
  QLabel* FNameTag = nullptr;  // a hidden sibling whose buddy is the focus control
};
