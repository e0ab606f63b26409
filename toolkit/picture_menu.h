#pragma once

#include <QPainter>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

// What a control can give of its picture.
struct TPictureSource {
  std::function<QSize()> Size;           // pixels of the picture
  std::function<void(QPainter&)> Paint;  // draws it: the code that draws it on the screen
  std::function<QString()> Text;         // the numbers behind it, copied with it; empty: none
};

// A context menu on the control: "Копировать" puts the picture (and its numbers, when it has
// them) on the clipboard, "Сохранить как PNG…" and "Сохранить как SVG…" ask for a name and
// write the file in full or not at all; a file that cannot be written is reported in an error
// box. The SVG is drawn by the same painting code as the screen, so it holds lines and text.
void AttachPictureMenu(QWidget* control, TPictureSource source);

// The picture as the menu writes it, for the tests: PNG or SVG by `format` ("png", "svg").
// Returns "" when written, else why not.
QString WritePicture(const TPictureSource& source, const QString& path, const QString& format);
