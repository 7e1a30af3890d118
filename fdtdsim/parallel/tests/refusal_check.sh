#!/bin/bash
# A refused input under mpirun, in a scratch folder:
#   refusal_check.sh [--no-mpi] RANKS STATUS MESSAGE FDTDSIM INPUT [LINE]
# LINE, when given, is appended to a copy of INPUT. Every rank must end
# with STATUS (the 8-bit exit code), not by a signal, and the combined
# output must hold the line MESSAGE (a fixed string) exactly once.
# Exits 77 (skipped) when mpirun is missing or the build has no MPI.
. "$(dirname "${BASH_SOURCE[0]}")/mpi_prelude.sh" "$@"
[ "$1" = "--no-mpi" ] && shift
ranks=$1 want=$2 message=$3 fdtdsim=$4 input=$5 line=$6
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$input" "$work/input.fdtd" || exit 1
[ -n "$line" ] && printf '%s\n' "$line" >>"$work/input.fdtd"
# Each rank leaves its own exit status beside the input.
out=$(cd "$work" && mpirun --oversubscribe --bind-to none -np "$ranks" \
        bash -c '"$0" "$@"; s=$?; echo $s >"status.$OMPI_COMM_WORLD_RANK"; exit $s' \
        "$fdtdsim" input.fdtd 2>&1)
status=$?
printf '%s\n' "$out"
fail() { echo "refusal_check: $*"; exit 1; }
[ "$status" = "$want" ] || fail "mpirun exit status $status, expected $want"
for ((r = 0; r < ranks; ++r)); do
  [ -f "$work/status.$r" ] || fail "rank $r left no exit status"
  got=$(cat "$work/status.$r")
  [ "$got" = "$want" ] || fail "rank $r exit status $got, expected $want"
done
! grep -qi 'signal' <<<"$out" || fail "a rank ended by a signal"
count=$(grep -cxF -- "$message" <<<"$out")
[ "$count" = 1 ] || fail "the message is printed $count times, expected once: $message"
exit 0
