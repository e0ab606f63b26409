#pragma once

#include <QString>
#include <QStringList>

namespace stereoprobe::app {

// The window's language for the user's interface languages, most wanted first (as
// QLocale::system().uiLanguages() gives them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG):
// "en" when the first is English, "ru" for any other, the C locale included. Russian is the
// language the window is written in.
QString LanguageFor(const QStringList& uiLanguages);

// Speaks `language` ("ru" or "en") from now on: our own translation for English, and Qt's own
// translations of its dialogs, buttons and menus for Russian. Replaces what an earlier call
// installed; "" removes both. Windows made afterwards take it; a window already made keeps its
// captions.
void InstallLanguage(const QString& language);

}  // namespace stereoprobe::app
