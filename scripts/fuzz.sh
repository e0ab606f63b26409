#!/usr/bin/env bash
# Fuzzes for a bounded time: scripts/fuzz.sh [--update-corpus] [SECONDS] (default 60, in all).
#
# Every folder fuzz/corpus/TARGET/ names a libFuzzer target of fuzz/CMakeLists.txt and holds its
# corpus: the seeds and every input that added coverage, minimised. Today they are
#  - frame_reader_fuzz: the core's exact frame reader, on the sample generator's seeds;
#  - frame_decoder_fuzz: the I/O layer's decoder on bytes, on one small file of every picture
#    form it reads plus the frame reader's seeds;
#  - ground_truth_fuzz: the ground-truth reader, on every form the project's map writers write;
#  - calibration_fuzz: the calibration readers, on files of both forms (Middlebury, KITTI);
#  - shift_table_fuzz: the comparison table (its inputs are 28 bytes of numbers).
# A new target needs only its folder (with a seed or two in it); a target whose seeds are
# written by a program of ours also gets them fresh, in the table `seedsOf` below.
#
# Each target runs for an equal share of the time on a copy of its folder (plus fresh seeds), so
# fuzzing goes on where the committed corpus left it, and the script prints the coverage each
# reached (libFuzzer's cov: edges and ft: features). CI commits nothing; with --update-corpus
# the inputs that added coverage are merged into fuzz/corpus/TARGET/ (libFuzzer's -merge=1
# keeps the smallest set that covers everything) for a developer to commit.
#
# Exits non-zero when a fuzzer finds a crash, a leak, a timeout or a broken invariant; the input
# that did it is left in build-fuzz/fuzz/artifacts/.
set -euo pipefail

update=0
if [[ "${1:-}" == "--update-corpus" ]]; then
  update=1
  shift
fi
seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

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

# The program of ours that writes a target's seeds, if any.
seedsOf() {
  case "$1" in
    frame_reader_fuzz) echo stereoprobe-fuzz-seeds ;;
    frame_decoder_fuzz) echo "stereoprobe-decoder-seeds stereoprobe-fuzz-seeds" ;;
    ground_truth_fuzz) echo stereoprobe-truth-seeds ;;
    calibration_fuzz) echo stereoprobe-calibration-seeds ;;
  esac
}

targets=()
for folder in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz.sh: no target folder in fuzz/corpus/" >&2
  exit 2
fi
programs=("${targets[@]}")
for target in "${targets[@]}"; do
  for writer in $(seedsOf "$target"); do programs+=("$writer"); done
done

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTEREOPROBE_FUZZ=ON -DSTEREOPROBE_GUI=OFF -DSTEREOPROBE_TESTS=OFF -DSTEREOPROBE_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target $(printf '%s\n' "${programs[@]}" | sort -u)

artifacts="$build/fuzz/artifacts"
mkdir -p "$artifacts"
share=$(( seconds / ${#targets[@]} > 0 ? seconds / ${#targets[@]} : 1 ))
summary=()

# -timeout: a frame at the limit reads in well under a second even under ASan, so 10 s is a hang.
# -rss_limit_mb: the pair alone is 72 MiB; more than 1 GiB means memory grows per input.
for target in "${targets[@]}"; do
  committed="$root/fuzz/corpus/$target"
  corpus="$build/fuzz/corpus/$target"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp -Rp "$committed"/. "$corpus"/
  for writer in $(seedsOf "$target"); do "$build/bin/$writer" "$corpus" >/dev/null; done
  log="$build/fuzz/$target.log"
  "$build/bin/$target" "$corpus" \
    -max_total_time="$share" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$artifacts/$target-" -print_final_stats=1 2>&1 | tee "$log" || {
    status=${PIPESTATUS[0]}
    echo "fuzz.sh: $target failed (exit $status); the input is in $artifacts/." >&2
    echo "fuzz.sh: keep it in tests/robustness/fuzz_found/ and fix the code." >&2
    exit "$status"
  }
  # The last status line ("#N DONE cov: C ft: F corp: K/S ...") holds what the run reached.
  reached=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 | grep -oE '(cov|ft|corp): [^ ]+' | paste -sd ' ')
  start=$(grep -E '^#[0-9]+.*INITED.*cov: ' "$log" | tail -n 1 | grep -oE '(cov|ft): [^ ]+' | paste -sd ' ')
  summary+=("$target: from the corpus ${start:-?}; after ${share} s ${reached:-?}")

  if [[ $update -eq 1 ]]; then
    merged="$build/fuzz/merged/$target"
    rm -rf "$merged"
    mkdir -p "$merged"
    "$build/bin/$target" -merge=1 "$merged" "$committed" "$corpus" >/dev/null 2>&1
    find "$committed" -type f -delete
    cp -Rp "$merged"/. "$committed"/
    echo "fuzz.sh: $target: fuzz/corpus/$target now holds $(ls "$merged" | wc -l) inputs," \
         "$(( $(du -sb "$merged" | cut -f1) / 1024 )) KiB"
  fi
done

echo "fuzz.sh: coverage reached (cov: edges, ft: features, corp: inputs/bytes):"
printf '  %s\n' "${summary[@]}"
