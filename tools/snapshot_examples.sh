#!/bin/bash
# Runs every bundled example with one fdtdsim binary at several thread counts
# (and, with RANKS > 0, under mpirun) and keeps every file each run wrote, so
# that two builds can be compared byte for byte:
#   tools/snapshot_examples.sh FDTDSIM OUTDIR [THREADS...]     (default 1 3 8)
#   diff -r OUTDIR_before OUTDIR_after                          (or cmp file by file)
# RANKS=2 adds an mpirun -np 2 run at 2 threads; EXAMPLES="a b" picks examples.
# Example runs are long (the patch antenna takes about a minute on one thread).
set -u
fdtdsim=$(realpath "$1") out=$2
shift 2
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=(1 3 8)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
names=${EXAMPLES:-$(cd "$here/examples" && ls *.fdtd | sed 's/\.fdtd$//')}
declare -A allports=([thru_2port]=-a)
mkdir -p "$out"
out=$(realpath "$out")

run() { # run <folder> <command...>
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt)
  # Timings and thread counts in the log would differ between any two runs.
  sed -i -E 's/[0-9]+(\.[0-9]+)? ?(ms|s|MC\/s|Mcells\/s)\b/T/g' "$dir/stdout.txt" "$dir/stderr.txt"
}

for name in $names; do
  input="$here/examples/$name.fdtd"
  for t in "${threads[@]}"; do
    run "$out/$name/t$t" "$fdtdsim" "$input" -v0 -t"$t" ${allports[$name]:-}
    echo "$name -t$t: status $(cat "$out/$name/t$t/status.txt")"
  done
  if [ "${RANKS:-0}" -gt 0 ] && command -v mpirun >/dev/null; then
    [ "$(id -u)" = 0 ] && export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
    run "$out/$name/np$RANKS" mpirun --oversubscribe --bind-to none -np "$RANKS" \
      "$fdtdsim" "$input" -v0 -t2 ${allports[$name]:-}
    echo "$name -np $RANKS: status $(cat "$out/$name/np$RANKS/status.txt")"
  fi
done
