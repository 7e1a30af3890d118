#!/bin/bash
# Runs fdtdsim on an input alone and under mpirun with RANKS ranks, and
# compares the two dataset files byte for byte.
#   ranks_compare.sh [--no-mpi] FDTDSIM INPUT RANKS THREADS
# The dataset is the file the input's Sim line names. Exits 77 (skipped)
# when mpirun is missing or the build has no MPI.
if [ "$1" = "--no-mpi" ]; then
  echo "fdtdsim built without MPI: skipped (Debian package libopenmpi-dev)"
  exit 77
fi
fdtdsim=$1 input=$2 ranks=$3 threads=$4
if ! command -v mpirun >/dev/null 2>&1; then
  echo "mpirun not found: skipped (Debian package openmpi-bin)"
  exit 77
fi
if [ "$(id -u)" = 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$input" "$work/input.fdtd" || exit 1
cd "$work" || exit 1
output=$(awk '$1 == "Sim" { print $5; exit }' input.fdtd)
[ -n "$output" ] || { echo "ranks_compare: no output file on the Sim line"; exit 1; }

"$fdtdsim" input.fdtd -t"$threads" >alone.log 2>&1
status=$?
[ $status = 0 ] || { cat alone.log; echo "ranks_compare: alone, exit status $status"; exit 1; }
mv "$output" alone.dat

mpirun --oversubscribe --bind-to none -np "$ranks" "$fdtdsim" input.fdtd -t"$threads" >ranks.log 2>&1
status=$?
[ $status = 0 ] || { cat ranks.log; echo "ranks_compare: $ranks ranks, exit status $status"; exit 1; }
cmp alone.dat "$output" || { echo "ranks_compare: the datasets of 1 and $ranks ranks differ"; exit 1; }
echo "ranks_compare: $ranks ranks x $threads threads give the dataset of one process, $(wc -c <alone.dat) bytes"
