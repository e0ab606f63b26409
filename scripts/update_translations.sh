#!/usr/bin/env bash
# Refreshes translations/stereoprobe_en.ts from the sources: new texts are added untranslated,
# texts no longer in the code are dropped. Translate the new entries (Qt Linguist, or by hand
# in the file) and rebuild: the build turns the .ts into the .qm the program carries.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate="$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)"
"$lupdate" -I . -no-obsolete -locations none -source-language ru -target-language en \
  app toolkit engine/names.cpp rectify/report_names.cpp -ts translations/stereoprobe_en.ts
