#pragma once

#include <QString>

#include "app/unit1.h"

namespace stereoprobe::screenshot {

// Draws the page "Диспаратность" of the shown window into `out` (PNG): the pair and its ground
// truth loaded through the window's own dialogs, the left frame aimed and the right one sent to
// the best match, the map built, the pointer over it. Returns the program's exit status.
int drawDisparityPage(TForm1& form, const QString& left, const QString& right,
                      const QString& truth, const QString& out);

}  // namespace stereoprobe::screenshot
