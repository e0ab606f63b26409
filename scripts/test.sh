#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test: the normal suite, the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a bounded fuzzing run (60 s shared among
# the libFuzzer targets of fuzz/corpus/: the frame reader, the frame decoder, the ground-truth
# reader, the comparison table and the calibration reader), each starting from its committed
# corpus. The page "3D" is tested on a virtual X display (xvfb-run), the rest offscreen. Any
# failure stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

# Both suites run two tests at a time (the machine's two cores); each test is a process of its
# own with its own temporary folders and settings, and the few that measure memory hold a lock
# so that no two of them share the machine.
jobs="${STEREOPROBE_JOBS:-2}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 \
  2>&1 | tee "$logs/normal.log"
scripts/sanitize.sh 2>&1 | tee "$logs/sanitized.log"
scripts/fuzz.sh 2>&1 | tee "$logs/fuzz.log"

# Both suites passed whole (a failure would have stopped the script): one line for both.
ran=0
for log in "$logs/normal.log" "$logs/sanitized.log"; do
  count=$(grep -oE 'tests failed out of [0-9]+' "$log" | grep -oE '[0-9]+$' | tail -n 1)
  ran=$((ran + ${count:-0}))
done
echo "all suites: ${ran} passed, 0 failed"
