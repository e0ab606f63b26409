/*
 * Picks "en" or "ru" from the user's language list and swaps the Qt translators to suit. Two
 * static slots own the translators, one for the program's texts and one for Qt's, and each change
 * goes through Replace, which keeps slot and application in step.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace stereoprobe::app {

namespace {

// The translators in use; the application holds only pointers to them.
std::unique_ptr<QTranslator>& ours() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

std::unique_ptr<QTranslator>& qts() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// The old translator leaves the application while it still exists, because the assignment destroys
// it. A null `translator` just empties the slot.
void Replace(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> translator) {
  if (slot) QCoreApplication::removeTranslator(slot.get());
  slot = std::move(translator);
  if (slot) QCoreApplication::installTranslator(slot.get());
}

// Null when loading fails, so Replace installs nothing and the source texts stay.
std::unique_ptr<QTranslator> Loaded(const QString& name, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(name, folder)) return nullptr;
  return translator;
}

}  // namespace

QString LanguageFor(const QStringList& uiLanguages) {
  // An empty list gives an empty string here, hence "ru". The separator belongs to the test:
  // "en_GB" is English, "enm" is not.
  const QString first = uiLanguages.value(0);
  const bool english = first == "en" || first.startsWith("en-") || first.startsWith("en_");
  return english ? "en" : "ru";
}

void InstallLanguage(const QString& language) {
  if (language.isEmpty()) {
    Replace(ours(), nullptr);
    Replace(qts(), nullptr);
  } else if (language == "en") {
    Replace(ours(), Loaded("stereoprobe_en", ":/i18n"));
    Replace(qts(), nullptr);  // Qt speaks English by itself
  } else {
    Replace(ours(), nullptr);  // the window is written in Russian
    Replace(qts(), Loaded("qt_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  }
}

}  // namespace stereoprobe::app
