#!/usr/bin/env bash
# Fuzzes the frame reader for a bounded time: scripts/fuzz.sh [SECONDS] (default 60).
# Builds the libFuzzer target with clang in build-fuzz/, writes the seed corpus with the sample
# generator, and runs the fuzzer on a fresh copy of it, so the seeds stay as generated and a run
# never depends on an earlier one. Exits non-zero when the fuzzer finds a crash, a leak, a
# timeout or a broken invariant; the input that did it is left in build-fuzz/fuzz/artifacts/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
jobs="${STEREOPROBE_JOBS:-2}"

compiler="${STEREOPROBE_FUZZ_CXX:-}"
if [[ -z "$compiler" ]]; then
  for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null; then compiler="$candidate"; break; fi
  done
fi
if [[ -z "$compiler" ]]; then
  echo "fuzz.sh: no clang++ found (install clang-14 and libclang-rt-14-dev)" >&2
  exit 2
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTEREOPROBE_FUZZ=ON -DSTEREOPROBE_GUI=OFF -DSTEREOPROBE_TESTS=OFF -DSTEREOPROBE_BENCH=OFF
cmake --build "$build" -j "$jobs" --target frame_reader_fuzz stereoprobe-fuzz-seeds

seeds="$build/fuzz/seeds"
corpus="$build/fuzz/corpus"
artifacts="$build/fuzz/artifacts"
rm -rf "$seeds" "$corpus"
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/bin/stereoprobe-fuzz-seeds" "$seeds"
cp "$seeds"/* "$corpus"/

# -timeout: a frame at the limit reads in well under a second even under ASan, so 10 s is a hang.
# -rss_limit_mb: the pair alone is 72 MiB; more than 1 GiB means memory grows per input.
"$build/bin/frame_reader_fuzz" "$corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 || {
  status=$?
  echo "fuzz.sh: the fuzzer failed (exit $status); the input is in $artifacts/." >&2
  echo "fuzz.sh: keep it as a case in tests/robustness/fuzz_found/ and fix the reader." >&2
  exit "$status"
}
