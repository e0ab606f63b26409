/*
 * Sets up a selectable plain-text label and copies each new caption into its accessible
 * description, skipping a caption already shown.
 */
#include "toolkit/static_text.h"

TStaticText::TStaticText(QWidget* parent) : TWidgetControl<QLabel>(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TStaticText::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  setAccessibleDescription(caption);
}
