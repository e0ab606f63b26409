#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# the whole test suite there (core, command line, robustness and, when the window is built, the
# GUI tests on Qt's offscreen platform). Any finding aborts its test, so the script exits
# non-zero on any finding as on any failing test. LeakSanitizer runs with ASan at every exit.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
jobs="${STEREOPROBE_JOBS:-2}"  # tests at once; the build takes every core

# The window is built whenever its folders are there. The benchmarks and the screenshot program
# are not: no test runs them, and building them under the sanitizers only costs CI time.
gui=OFF
if [[ -f "$root/app/CMakeLists.txt" && -f "$root/toolkit/CMakeLists.txt" ]]; then gui=ON; fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTEREOPROBE_SANITIZE=address,undefined \
  -DSTEREOPROBE_GUI="$gui" -DSTEREOPROBE_BENCH=OFF -DSTEREOPROBE_SCREENSHOT=OFF \
  -DSTEREOPROBE_TESTS=ON
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
suppressions="$root/scripts/lsan.supp"
if [[ -f "$suppressions" ]]; then
  export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0:${LSAN_OPTIONS:-}"
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
