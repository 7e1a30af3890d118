#!/usr/bin/env bash
# Builds the parser fuzz target with clang (libFuzzer + ASan + UBSan) in its own
# build folder and runs it from the seeds beside this script and the example
# inputs. Usage: fdtdsim/fuzz/run_fuzz.sh [seconds] [jobs]
# FUZZ_BUILD=DIR picks another build folder, FUZZ_BUILD_JOBS limits the
# compile jobs; without clang the script ends with FUZZ_SKIP_STATUS (default
# 1; the test run gives 77, a skip).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
build=${FUZZ_BUILD:-"$root/build-fuzz-fdtdsim"}
"$root/fdtdsim/fuzz/have_libfuzzer.sh" || exit "${FUZZ_SKIP_STATUS:-1}"
mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSUITE_WITH_LINECALC=OFF -DFDTDSIM_FUZZ=ON >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  exit 1
fi
cmake --build "$build" --target fdtdsim_fuzz ${FUZZ_BUILD_JOBS:+--parallel "$FUZZ_BUILD_JOBS"}
corpus="$build/fuzz-corpus"
mkdir -p "$corpus" "$build/fuzz-findings"
cp "$root"/examples/*.fdtd "$here"/seeds/*.fdtd "$corpus"/ 2>/dev/null || true
cd "$build/fuzz-findings"
# Huge counts in an input must fail as allocation errors, not abort.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=1
# One job runs in this process, so that its report reaches the caller.
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
"$build/fdtdsim/fdtdsim_fuzz" "$corpus" -max_total_time="$seconds" "${parallel[@]}" \
    -close_fd_mask=3 -rss_limit_mb=6144 -max_len=4096 -dict="$here/fdtd.dict"
