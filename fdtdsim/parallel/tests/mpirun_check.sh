#!/bin/bash
# Runs a program under mpirun and checks its exit status and output.
#   mpirun_check.sh [--no-mpi] RANKS STATUS REGEX PROGRAM [ARGS...]
# STATUS is the expected exit status of mpirun, REGEX (extended, may be
# empty) a line the combined output must contain. Exits 77 (skipped) when
# mpirun is missing or the build has no MPI.
if [ "$1" = "--no-mpi" ]; then
  echo "fdtdsim built without MPI: skipped (Debian package libopenmpi-dev)"
  exit 77
fi
ranks=$1 want=$2 pattern=$3
shift 3
if ! command -v mpirun >/dev/null 2>&1; then
  echo "mpirun not found: skipped (Debian package openmpi-bin)"
  exit 77
fi
# Open MPI refuses to start as root unless told that it is meant.
if [ "$(id -u)" = 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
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
