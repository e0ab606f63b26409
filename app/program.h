#pragma once

#include <memory>

#include "app/command_line.h"

class TForm1;

// The program proper, after the command line: creates the main window with its pages as the
// user's settings remember them (or from the defaults, clearing them, when asked), loads LEFT
// and then RIGHT into it once it is shown (as the load buttons would, refusals shown in error
// boxes), and runs the message loop until the window is closed.
void RunMainWindow(const CommandLine& line);

// The same window, not owned by the application object (for the tests, the benchmarks and the
// screenshot tool): the study state, the first page, and every further page observing that
// state. The window owns the state and the pages.
std::unique_ptr<TForm1> NewMainWindow();
