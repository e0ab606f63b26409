#!/usr/bin/env bash
# Refreshes translations/stereoprobe_en.ts from the sources: new texts are added untranslated,
# texts no longer in the code are dropped. Translate the new entries (Qt Linguist, or by hand
# in the file) and rebuild: the build turns the .ts into the .qm the program carries.
# `--sources` prints the sources read, for the test that checks the file is complete.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window's folders, and the names of the method's choices it shows (plain C++, marked for
# lupdate).
sources=(app toolkit engine/names.cpp rectify/report_names.cpp)
if [[ "${1:-}" == "--sources" ]]; then
  echo "${sources[@]}"
  exit 0
fi
lupdate="$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)"
"$lupdate" -I . -no-obsolete -locations none -source-language ru -target-language en \
  "${sources[@]}" -ts translations/stereoprobe_en.ts
