#pragma once

#include <QLabel>

#include "toolkit/controls.h"

// A text that a screen reader finds by a fixed name ("map readout") and reads out in full as
// the control's description, unlike a TLabel, which is named by its caption. Lines are
// separated by '\n'; the user can select and copy the text.
class TStaticText : public TWidgetControl<QLabel> {
  Q_OBJECT

 public:
  explicit TStaticText(QWidget* parent);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
};
