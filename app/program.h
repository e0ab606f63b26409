#pragma once

#include <QStringList>

// The program proper, after the command line: creates the main window, loads LEFT and then
// RIGHT into it once it is shown (as the load buttons would, refusals shown in error boxes),
// and runs the message loop until the window is closed.
void RunMainWindow(const QStringList& frames);
