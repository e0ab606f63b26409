#pragma once

#include <functional>

#include "toolkit/sysutils.h"

// The guard every handler runs inside, at the bottom of the toolkit: it knows no control, no
// window and no application object, only where to report what escaped.

// Receives every exception that escapes a handler. The application object sets itself as the
// reporter while it lives; without one, the message goes to standard error.
using TErrorReporter = std::function<void(const Exception& error)>;
void SetErrorReporter(TErrorReporter reporter);

// An exception never crosses Qt's event loop: an Exception is reported with its message,
// anything else as an Exception with an empty one; the program goes on with whatever the
// handler changed before it threw.
void Dispatch(const std::function<void()>& handler);
