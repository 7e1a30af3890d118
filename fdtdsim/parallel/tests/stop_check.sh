#!/bin/bash
# Stopping fdtdsim under mpirun, in a scratch folder:
#   stop_check.sh [--no-mpi] FDTDSIM INPUT RANKS MODE
# MODE signal: SIGTERM to rank 1 alone stops every rank after the same
#   batch; status -43 (213), rank 0 warns, the dataset is written.
# MODE abort: an ABORT file dated in the future stops the run after its
#   first batch, alone and across the ranks; the files of both are equal.
# MODE stall [RANK]: SIGSTOP on rank RANK (default 1) with -w3; every rank
#   ends with -71 (185) and rank 0 names the stalled rank, also when it is
#   not rank 0's neighbour (rank 0 then waits for a rank that is there).
# Exits 77 (skipped) when mpirun is missing or the build has no MPI.
. "$(dirname "${BASH_SOURCE[0]}")/mpi_prelude.sh" "$@"
fdtdsim=$1 input=$2 ranks=$3 mode=$4 victim=${5:-1}
work=$(mktemp -d) || exit 1
launcher=
stalled=
# The child processes of $1, from /proc (no procps needed).
children() {
  local d
  for d in /proc/[0-9]*; do
    [ "$(awk '/^PPid:/ { print $2 }' "$d/status" 2>/dev/null)" = "$1" ] && echo "${d#/proc/}"
  done
}
cleanup() {
  # Only the processes this script started.
  if [ -n "$stalled" ]; then
    kill -CONT "$stalled" 2>/dev/null
    kill -KILL "$stalled" 2>/dev/null
  fi
  if [ -n "$launcher" ]; then
    for p in $(children "$launcher"); do kill -CONT "$p" 2>/dev/null; kill -KILL "$p" 2>/dev/null; done
    kill -KILL "$launcher" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { [ -f "$work/ranks.log" ] && cat "$work/ranks.log"; echo "stop_check: $*"; exit 1; }

# The pid of rank $1 among the launcher's children.
rankPid() {
  for p in $(children "$launcher"); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "OMPI_COMM_WORLD_RANK=$1"; then
      echo "$p"
      return
    fi
  done
}

# Waits for the launcher to end (at most $1 seconds); its status in $status.
awaitLauncher() {
  for ((i = 0; i < $1 * 10; ++i)); do
    if ! kill -0 "$launcher" 2>/dev/null; then
      wait "$launcher"
      status=$?
      launcher=
      return 0
    fi
    sleep 0.1
  done
  fail "mpirun still running after $1 s"
}

startRanks() {
  (cd "$work/ranks" && exec mpirun --oversubscribe --bind-to none -np "$ranks" "$fdtdsim" input.fdtd "$@" \
     >../ranks.log 2>&1) &
  launcher=$!
  # The set-up opens the dump's temporary (a hidden file) right before the
  # time loop.
  for ((i = 0; i < 300; ++i)); do
    ls -A "$work/ranks" | grep -q '^\.' && return 0
    sleep 0.1
  done
  fail "the run did not start"
}

mkdir "$work/alone" "$work/ranks" || exit 1
cp "$input" "$work/alone/input.fdtd" && cp "$input" "$work/ranks/input.fdtd" || exit 1

case $mode in
signal)
  startRanks -v0
  sleep 0.5
  pid=$(rankPid 1)
  [ -n "$pid" ] || fail "no process of rank 1"
  kill -TERM "$pid"
  awaitLauncher 30
  [ "$status" = 213 ] || fail "exit status $status, expected 213"
  grep -q "WARNING: Stopped by signal before energy decayed\." "$work/ranks.log" || fail "no stop warning"
  grep -q "Exit status -43\.$" "$work/ranks.log" || fail "no last line with the status"
  [ -s "$work/ranks/run.dat" ] || fail "no dataset"
  ls -A "$work/ranks" | grep -q '^\.' && fail "temporaries left"
  echo "stop_check: SIGTERM to rank 1 of $ranks stopped every rank; dataset $(wc -c <"$work/ranks/run.dat") bytes"
  ;;
abort)
  touch -d '+1 hour' "$work/alone/ABORT" "$work/ranks/ABORT"
  (cd "$work/alone" && "$fdtdsim" input.fdtd >../alone.log 2>&1)
  status=$?
  [ "$status" = 212 ] || { cat "$work/alone.log"; fail "alone: exit status $status, expected 212"; }
  (cd "$work/ranks" && mpirun --oversubscribe --bind-to none -np "$ranks" "$fdtdsim" input.fdtd >../ranks.log 2>&1)
  status=$?
  [ "$status" = 212 ] || fail "$ranks ranks: exit status $status, expected 212"
  grep -q "WARNING: User termination before energy decayed\." "$work/ranks.log" || fail "no stop warning"
  [ -e "$work/ranks/ABORT" ] && fail "the ABORT file is still there"
  alone=$(cd "$work/alone" && ls) ranked=$(cd "$work/ranks" && ls)
  [ "$alone" = "$ranked" ] || fail "the files differ: alone:" $alone "; $ranks ranks:" $ranked
  for f in $alone; do
    cmp "$work/alone/$f" "$work/ranks/$f" || fail "$f of 1 and $ranks ranks differs"
  done
  echo "stop_check: stopped by ABORT after the same batch, $ranks ranks write the files of one process:" $alone
  ;;
stall)
  startRanks -w3
  sleep 0.5
  pid=$(rankPid "$victim")
  [ -n "$pid" ] || fail "no process of rank $victim"
  stalled=$pid
  kill -STOP "$pid"
  awaitLauncher 60
  [ "$status" = 185 ] || fail "exit status $status, expected 185"
  for ((i = 0; i < 50; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the stalled rank $victim is still there after the run ended"
  stalled=
  grep -qE "ERROR: rank 0: rank $victim is silent: nothing arrived for 3 s" "$work/ranks.log" ||
    fail "rank 0 does not name rank $victim"
  echo "stop_check: rank $victim of $ranks stalled; every rank ended with -71 and rank 0 named it"
  cat "$work/ranks.log"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
exit 0
