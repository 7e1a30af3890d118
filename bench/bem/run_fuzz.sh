#!/usr/bin/env bash
# Builds the cross-section definition fuzz target with clang (libFuzzer + ASan
# + UBSan) in its own build folder and runs it from the seeds beside this
# script and the window's examples. Usage: bench/bem/run_fuzz.sh [seconds] [jobs]
# FUZZ_BUILD=DIR picks another build folder, FUZZ_BUILD_JOBS limits the
# compile jobs; without clang the script ends with FUZZ_SKIP_STATUS (default
# 1; the test run gives 77, a skip).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
build=${FUZZ_BUILD:-"$root/build-fuzz-crosssection"}
"$root/fdtdsim/fuzz/have_libfuzzer.sh" || exit "${FUZZ_SKIP_STATUS:-1}"
mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DSUITE_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  exit 1
fi
cmake --build "$build" --target fuzz_definition ${FUZZ_BUILD_JOBS:+--parallel "$FUZZ_BUILD_JOBS"}
corpus="$build/fuzz-corpus"
mkdir -p "$corpus" "$build/fuzz-findings"
cp "$here"/fuzz-seeds/*.txt "$corpus"/
# Each example of the window's examples file becomes one seed.
awk -v dir="$corpus" 'BEGIN { n = 0 } /^%/ && prev == "" { n++ } { if (n) print > (dir "/example" n ".txt"); prev = $0 }' \
    "$root/linecalc/crosssection/transmissionlines.txt"
cd "$build/fuzz-findings"
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
# One job runs in this process, so that its report reaches the caller.
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
"$build/bench/bem/fuzz_definition" "$corpus" -max_total_time="$seconds" "${parallel[@]}" \
    -close_fd_mask=3 -max_len=3000
