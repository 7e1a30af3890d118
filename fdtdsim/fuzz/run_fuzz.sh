#!/usr/bin/env bash
# Builds the parser fuzz target with clang (libFuzzer + ASan + UBSan) in its own
# build folder and runs it from the seeds beside this script and the example
# inputs. Usage: fdtdsim/fuzz/run_fuzz.sh [seconds] [jobs]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
build="$root/build-fuzz-fdtdsim"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DSUITE_WITH_LINECALC=OFF -DFDTDSIM_FUZZ=ON >/dev/null
cmake --build "$build" --target fdtdsim_fuzz
corpus="$build/fuzz-corpus"
mkdir -p "$corpus" "$build/fuzz-findings"
cp "$root"/examples/*.fdtd "$here"/seeds/*.fdtd "$corpus"/ 2>/dev/null || true
cd "$build/fuzz-findings"
# Huge counts in an input must fail as allocation errors, not abort.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=1
"$build/fdtdsim/fdtdsim_fuzz" "$corpus" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
    -close_fd_mask=3 -rss_limit_mb=6144 -max_len=4096 -dict="$here/fdtd.dict"
