#!/usr/bin/env bash
# Installs every Debian package that building, running and testing stereoprobe needs.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # the build
  qt6-base-dev libgl-dev fonts-liberation     # the window: Qt 6 Widgets and its stand-in fonts
  libqt6opengl6-dev                           # the page "3D": Qt's OpenGL widgets
  libgl1-mesa-dri libglx-mesa0                # OpenGL without a graphics card: Mesa's llvmpipe
  qt6-image-formats-plugins                   # TIFF and WebP frames
  qt6-svg-dev                                 # plots saved as SVG (QSvgGenerator)
  qt6-tools-dev qt6-l10n-tools                # our English translation: lupdate, lrelease and their CMake API
  qt6-translations-l10n                       # Qt's own dialogs, buttons and menus in Russian
  libhwy-dev                                  # the engine's SIMD kernels, chosen at run time
  help2man desktop-file-utils dpkg-dev file   # manual pages, the desktop entry's check, the .deb
  googletest libgtest-dev libbenchmark-dev    # tests and benchmarks
  clang libclang-rt-14-dev                    # the fuzzer (libFuzzer) and the sanitizer build
  xvfb xauth                                  # a display for the screenshots and the 3-D tests, headless
  libopencv-dev                               # the rectify layer (SIFT, MAGSAC++, stereoRectify); the benchmarks compare with its matchers
  pybind11-dev python3-dev python3-numpy      # the Python module and its benchmark
  python3-pytest                              # the Python module's tests
  python3-opencv                              # the whole-process measurement against OpenCV (as-users-get-it.py)
)

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then sudo_if_needed=(sudo); fi

"${sudo_if_needed[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y --no-install-recommends \
  "${packages[@]}"
