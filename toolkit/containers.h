#pragma once

#include <QGroupBox>
#include <QTabWidget>
#include <QWidget>

#include "toolkit/controls.h"

// A page control with pages added by creating TTabSheets inside it.
class TPageControl : public TWidgetControl<QTabWidget> {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* parent);
};

// A page of a page control; it fills the page control and its caption is the tab's text.
class TTabSheet : public TWidgetControl<QWidget> {
  Q_OBJECT

 public:
  explicit TTabSheet(QWidget* pageControl);

  QString Caption() const;
  void SetCaption(const QString& caption);

 private:
  TPageControl* FOwner;
};

// A framed box with a caption; its children are placed from its own top-left corner.
class TGroupBox : public TWidgetControl<QGroupBox> {
  Q_OBJECT

 public:
  explicit TGroupBox(QWidget* parent);

  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }
};
