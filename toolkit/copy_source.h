#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Makes a control a source of copies, as a table in a desktop program is: a click gives it the
// keyboard focus, and the platform's copy key (Ctrl+C) then puts text() on the clipboard.
void MakeCopyable(QWidget* control, std::function<QString()> text);
