#!/usr/bin/env bash
# Sets the machine up, builds, and starts the tool. The sample pair is in build/samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
echo "Sample frames to load: $(pwd)/build/samples/left.bmp and right.bmp"
if [ -x build/bin/stereoprobe ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the window on a virtual one (xvfb-run); close it with Ctrl+C."
    exec xvfb-run -a build/bin/stereoprobe
  fi
  exec build/bin/stereoprobe
fi
# Without the window, show the table of the sample pair at the middle of the floating square.
exec build/bin/stereoprobe-table build/samples/left.bmp build/samples/right.bmp 320 240 320 240 2
