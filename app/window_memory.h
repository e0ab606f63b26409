#pragma once

#include <QSettings>
#include <memory>

class TForm1;

namespace stereoprobe::app {

// What the window remembers from one run to the next, in `settings`: its place and size (and
// whether it was maximised), the page shown, the last folder of each dialog, and every choice
// of the page "Диспаратность". The first page's own state (radius, aims, zoom, texts) is not
// remembered: it opens as it always has. Restored at once; stored when the window is closed.
// A value that is missing, unreadable or out of its control's limits leaves that control as it
// is, so a broken or foreign file starts the window with its defaults.
void RememberWindow(TForm1& form, std::unique_ptr<QSettings> settings);

// The user's own settings: $XDG_CONFIG_HOME/stereoprobe/stereoprobe.conf (~/.config when unset).
std::unique_ptr<QSettings> UserSettings();

// Empties the user's settings and removes their file: the next window starts from defaults.
void ResetUserSettings();

}  // namespace stereoprobe::app
