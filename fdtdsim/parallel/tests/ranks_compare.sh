#!/bin/bash
# Runs fdtdsim on an input alone and under mpirun with RANKS ranks, each in
# a folder of its own, and compares every file the two runs wrote (the
# dataset, dumps, signals) byte for byte.
#   ranks_compare.sh [--no-mpi] FDTDSIM INPUT RANKS THREADS [OPTION...]
# OPTIONs go to both runs. Exits 77 (skipped) when mpirun is missing or the
# build has no MPI.
. "$(dirname "${BASH_SOURCE[0]}")/mpi_prelude.sh" "$@"
fdtdsim=$1 input=$2 ranks=$3 threads=$4
shift 4
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/alone" "$work/ranks" || exit 1
cp "$input" "$work/alone/input.fdtd" && cp "$input" "$work/ranks/input.fdtd" || exit 1
output=$(awk '$1 == "Sim" { print $5; exit }' "$input")
[ -n "$output" ] || { echo "ranks_compare: no output file on the Sim line"; exit 1; }

(cd "$work/alone" && "$fdtdsim" input.fdtd -t"$threads" "$@" >../alone.log 2>&1)
status=$?
[ $status = 0 ] || { cat "$work/alone.log"; echo "ranks_compare: alone, exit status $status"; exit 1; }
[ -f "$work/alone/$output" ] || { echo "ranks_compare: alone, no $output"; exit 1; }

(cd "$work/ranks" && mpirun --oversubscribe --bind-to none -np "$ranks" "$fdtdsim" input.fdtd -t"$threads" "$@" \
   >../ranks.log 2>&1)
status=$?
[ $status = 0 ] || { cat "$work/ranks.log"; echo "ranks_compare: $ranks ranks, exit status $status"; exit 1; }

alone=$(cd "$work/alone" && ls) ranked=$(cd "$work/ranks" && ls)
[ "$alone" = "$ranked" ] || { echo "ranks_compare: the files differ: alone:" $alone "; $ranks ranks:" $ranked; exit 1; }
for f in $alone; do
  cmp "$work/alone/$f" "$work/ranks/$f" || { echo "ranks_compare: $f of 1 and $ranks ranks differs"; exit 1; }
done
echo "ranks_compare: $ranks ranks x $threads threads write the files of one process:" \
     $(cd "$work/alone" && for f in $alone; do [ "$f" = input.fdtd ] || echo "$f ($(wc -c <"$f") bytes)"; done)
