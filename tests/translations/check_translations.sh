#!/usr/bin/env bash
# check_translations.sh LUPDATE SOURCE_DIR: fails, naming the texts, when lupdate finds a caption
# of the window's sources that translations/stereoprobe_en.ts lacks or has not translated, or
# one the file keeps that the sources no longer have. It reads the sources as
# scripts/update_translations.sh does and leaves the committed file alone.
set -euo pipefail
lupdate="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
committed="$root/translations/stereoprobe_en.ts"
cp "$committed" "$work/check.ts"
cd "$root"
"$lupdate" -I . -no-obsolete -locations none -source-language ru -target-language en \
  $(scripts/update_translations.sh --sources) -ts "$work/check.ts" >/dev/null
sources() { grep -o '<source>[^<]*</source>' "$1" | sort; }
status=0
if grep -n 'type="unfinished"' "$work/check.ts" >/dev/null; then
  echo "Captions without an English translation (run scripts/update_translations.sh and translate them):"
  grep -B1 'type="unfinished"' "$work/check.ts" | grep -o '<source>[^<]*</source>' || true
  status=1
fi
if ! diff <(sources "$committed") <(sources "$work/check.ts") >"$work/diff"; then
  echo "translations/stereoprobe_en.ts and the sources disagree (< only in the file, > only in the sources):"
  cat "$work/diff"
  status=1
fi
exit "$status"
