#!/bin/bash
# Runs a program under mpirun and checks its exit status and output.
#   mpirun_check.sh [--no-mpi] RANKS STATUS REGEX PROGRAM [ARGS...]
# STATUS is the expected exit status of mpirun, REGEX (extended, may be
# empty) a line the combined output must contain. Exits 77 (skipped) when
# mpirun is missing or the build has no MPI.
. "$(dirname "${BASH_SOURCE[0]}")/mpi_prelude.sh" "$@"
ranks=$1 want=$2 pattern=$3
shift 3
out=$(mpirun --oversubscribe -np "$ranks" "$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" != "$want" ]; then
  echo "mpirun_check: exit status $status, expected $want"
  exit 1
fi
if [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$out"; then
  echo "mpirun_check: no output line matches: $pattern"
  exit 1
fi
exit 0
