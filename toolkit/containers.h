#pragma once

#include <QGroupBox>
#include <QTabWidget>
#include <QWidget>

#include "toolkit/controls.h"

// A page control with pages added by creating TTabSheets inside it.
class TPageControl : public QTabWidget, public TControl {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* parent);

  QWidget* Widget() override { return this; }
  const QWidget* Widget() const override { return this; }
};

// A page of a page control; it fills the page control and its caption is the tab's text.
class TTabSheet : public QWidget, public TControl {
  Q_OBJECT

 public:
  explicit TTabSheet(QWidget* pageControl);

  QString Caption() const;
  void SetCaption(const QString& caption);

  QWidget* Widget() override { return this; }
  const QWidget* Widget() const override { return this; }

 private:
  TPageControl* FOwner;
};

// A framed box with a caption; its children are placed from its own top-left corner.
class TGroupBox : public QGroupBox, public TControl {
  Q_OBJECT

 public:
  explicit TGroupBox(QWidget* parent);

  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }

  QWidget* Widget() override { return this; }
  const QWidget* Widget() const override { return this; }
};
