#!/usr/bin/env bash
# Fuzzes for a bounded time: scripts/fuzz.sh [SECONDS] (default 60, in all).
# Builds the libFuzzer targets with clang in build-fuzz/ and runs them one after the other:
#  - ground_truth_fuzz for a quarter of the time, on seeds of every ground-truth form written by
#    the project's own map writers;
#  - frame_decoder_fuzz for another quarter, on one small file of every picture form the I/O
#    layer reads plus the frame reader's seeds;
#  - frame_reader_fuzz for half of the rest, on a fresh copy of the seed corpus that the
#    sample generator writes (so the seeds stay as generated and no run depends on an earlier one);
#  - calibration_fuzz for a quarter of the rest, on small calibration files of both forms;
#  - shift_table_fuzz for what remains, from an empty corpus (its inputs are 28 bytes of numbers).
# Exits non-zero when a fuzzer finds a crash, a leak, a timeout or a broken invariant; the input
# that did it is left in build-fuzz/fuzz/artifacts/.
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
cmake --build "$build" -j "$jobs" --target frame_reader_fuzz shift_table_fuzz stereoprobe-fuzz-seeds \
  ground_truth_fuzz stereoprobe-truth-seeds frame_decoder_fuzz stereoprobe-decoder-seeds \
  calibration_fuzz stereoprobe-calibration-seeds

seeds="$build/fuzz/seeds"
artifacts="$build/fuzz/artifacts"
rm -rf "$seeds" "$build/fuzz/corpus"
mkdir -p "$seeds" "$artifacts"
"$build/bin/stereoprobe-fuzz-seeds" "$seeds"

truth_seeds="$build/fuzz/truth-seeds"
rm -rf "$truth_seeds"
mkdir -p "$truth_seeds"
"$build/bin/stereoprobe-truth-seeds" "$truth_seeds"

decoder_seeds="$build/fuzz/decoder-seeds"
rm -rf "$decoder_seeds"
mkdir -p "$decoder_seeds"
"$build/bin/stereoprobe-decoder-seeds" "$decoder_seeds"
cp "$seeds"/* "$decoder_seeds"/

calibration_seeds="$build/fuzz/calibration-seeds"
rm -rf "$calibration_seeds"
mkdir -p "$calibration_seeds"
"$build/bin/stereoprobe-calibration-seeds" "$calibration_seeds"

truth_seconds=$(( seconds / 4 > 0 ? seconds / 4 : 1 ))
decoder_seconds=$(( seconds / 4 > 0 ? seconds / 4 : 1 ))
rest=$(( seconds - truth_seconds - decoder_seconds ))
rest=$(( rest > 0 ? rest : 1 ))
reader_seconds=$(( rest / 2 > 0 ? rest / 2 : 1 ))
calibration_seconds=$(( rest / 4 > 0 ? rest / 4 : 1 ))
table_seconds=$(( rest - reader_seconds - calibration_seconds > 0 ? rest - reader_seconds - calibration_seconds : 1 ))

# fuzz TARGET SECONDS [SEEDS]: runs TARGET on a fresh corpus (a copy of SEEDS when given).
# -timeout: a frame at the limit reads in well under a second even under ASan, so 10 s is a hang.
# -rss_limit_mb: the pair alone is 72 MiB; more than 1 GiB means memory grows per input.
fuzz() {
  local target="$1" time="$2" corpus="$build/fuzz/corpus/$1"
  mkdir -p "$corpus"
  if [[ $# -gt 2 ]]; then cp "$3"/* "$corpus"/; fi
  "$build/bin/$target" "$corpus" \
    -max_total_time="$time" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$artifacts/$target-" -print_final_stats=1 || {
    status=$?
    echo "fuzz.sh: $target failed (exit $status); the input is in $artifacts/." >&2
    echo "fuzz.sh: keep it in tests/robustness/fuzz_found/ and fix the code." >&2
    exit "$status"
  }
}

fuzz ground_truth_fuzz "$truth_seconds" "$truth_seeds"
fuzz frame_decoder_fuzz "$decoder_seconds" "$decoder_seeds"
fuzz frame_reader_fuzz "$reader_seconds" "$seeds"
fuzz calibration_fuzz "$calibration_seconds" "$calibration_seeds"
fuzz shift_table_fuzz "$table_seconds"
