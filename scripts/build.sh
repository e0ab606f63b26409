#!/usr/bin/env bash
# Configures and builds everything into build/ (executables in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSTEREOPROBE_GUI=ON -DSTEREOPROBE_TESTS=ON -DSTEREOPROBE_BENCH=ON
cmake --build build --parallel "$(nproc)"
