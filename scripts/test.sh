#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test: the normal suite, the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a bounded fuzzing run of the frame reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 600
if [ -x scripts/sanitize.sh ]; then scripts/sanitize.sh; fi
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi
