/*
 * Builds tabbed pages and group boxes on Qt's widgets, with a page adding itself to its page
 * control.
 */
#include "toolkit/containers.h"

#include <stdexcept>

TPageControl::TPageControl(QWidget* parent) : TWidgetControl<QTabWidget>(parent) {}

TTabSheet::TTabSheet(QWidget* pageControl)
    : TWidgetControl<QWidget>(nullptr), FOwner(qobject_cast<TPageControl*>(pageControl)) {
  // The cast yields null for another kind of widget as well as for null.
  if (FOwner == nullptr) throw std::logic_error("a tab sheet belongs in a page control");
  FOwner->addTab(this, QString());
}

// The index is looked up at each call, so it stays right when tabs are added or moved.
QString TTabSheet::Caption() const { return FOwner->tabText(FOwner->indexOf(this)); }

void TTabSheet::SetCaption(const QString& caption) {
  FOwner->setTabText(FOwner->indexOf(this), caption);
}

TGroupBox::TGroupBox(QWidget* parent) : TWidgetControl<QGroupBox>(parent) {}
