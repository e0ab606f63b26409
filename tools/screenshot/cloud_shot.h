#pragma once

#include <QString>

#include "app/unit1.h"

namespace stereoprobe::screenshot {

// Draws the page "3D" of the shown window into `out` (PNG): the scene folder opened through the
// page "Диспаратность", its map built with census and eight-path aggregation, and the cloud
// turned a little by a drag so that its depth shows. Needs OpenGL: run on an X display (Xvfb
// with Mesa's software renderer will do). Returns the program's exit status.
int drawCloudPage(TForm1& form, const QString& sceneFolder, const QString& out);

}  // namespace stereoprobe::screenshot
