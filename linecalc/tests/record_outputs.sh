#!/bin/bash
# Records every output of linecalc-cli (text, JSON, schematics, synthesis, sweeps,
# Touchstone, field check, field solver) over a table of geometries, and the window's
# shown texts, into one folder per run. Run it on two builds and compare the folders:
#   linecalc/tests/record_outputs.sh BUILD_DIR OUT_DIR
#   diff -r OUT_BEFORE OUT_AFTER && echo identical
# Each case file holds the command, the exit status, stdout, stderr and any file written.
set -u
build=$(cd "$1" && pwd)
out=$2
cli=$build/linecalc/linecalc-cli
src=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
n=0

run() { # name, arguments...
    local name=$1; shift
    n=$((n + 1))
    local f=$out/$(printf '%04d' $n)-$name.txt
    (cd "$scratch" && rm -f line.s* && "$cli" "$@" >stdout 2>stderr; echo $? >status)
    {
        printf 'args:'; printf ' %q' "$@"; printf '\n'
        echo "status: $(cat "$scratch/status")"
        echo "--- stdout"; cat "$scratch/stdout"
        echo "--- stderr"; cat "$scratch/stderr"
        local ts
        for ts in "$scratch"/line.s*; do
            [ -e "$ts" ] && { echo "--- $(basename "$ts")"; cat "$ts"; }
        done
    } >"$f"
}

run list --list
types=$("$cli" --list | cut -d: -f1)
for t in $types; do
    [ "$t" = arbitrary ] && continue
    params=$("$cli" --list | grep "^$t:" | sed 's/^[^:]*: //; s/;.*//')
    own=$(echo "$params" | sed 's/^f er tand rho mur roughness //')
    coupled=$("$cli" "$t" --json | grep -q '"Z_even' && echo 1 || echo 0)
    run "$t-default" "$t"
    run "$t-json" "$t" --json
    run "$t-schematic" "$t" --schematic
    run "$t-circuit" "$t" --circuit
    run "$t-materials" "$t" er=4.5 tand=0.02 rho=2.4e-8 mur=1 roughness=2 --json
    run "$t-f10" "$t" f=10GHz
    run "$t-f500MHz" "$t" f=500MHz --json
    run "$t-f0" "$t" f=0
    for p in $own; do
        [ "$p" = L ] && continue
        for v in 0.37 2.3 10mil 2inch 100um 100µm 100μm 0 -1 x; do
            run "$t-$p=$v" "$t" "$p=$v"
            run "$t-$p=$v-json" "$t" "$p=$v" --json
        done
        run "$t-$p-schematic" "$t" "$p=10mil" --circuit
        run "$t-$p-vary" "$t" --vary "$p" --synthesize Z0=40
    done
    run "$t-L=2inch" "$t" L=2inch --schematic
    if [ "$coupled" = 1 ]; then
        for z in "Z_even=60 Z_odd=40" "Z_even=70 Z_odd=35" "Z_even=45 Z_odd=44"; do
            set -- $z
            run "$t-syn-$1-$2" "$t" --synthesize "$1" --synthesize "$2"
            run "$t-syn-$1-$2-json" "$t" --synthesize "$1" --synthesize "$2" --json
        done
        run "$t-angle" "$t" --synthesize "Angle even=90"
        run "$t-angle-odd" "$t" --synthesize "Angle odd=45" --json
    else
        for z in 25 40 50 75 120 1e-9 0; do
            run "$t-syn-Z0=$z" "$t" --synthesize "Z0=$z"
            run "$t-syn-Z0=$z-json" "$t" --synthesize "Z0=$z" --json
        done
        run "$t-angle" "$t" --synthesize Angle=90
        run "$t-angle0" "$t" --synthesize Angle=0
    fi
    run "$t-sweep" "$t" --sweep f=1GHz:10GHz:5
    run "$t-sweep-json" "$t" --sweep f=1GHz:10GHz:5 --json
    run "$t-sweep-log" "$t" --sweep f=100MHz:20GHz:7:log
    first=$(echo "$own" | awk '{print $NF == "L" ? $(NF-1) : $NF}')
    run "$t-sweep-dim" "$t" --sweep "$first=0.2:3:4" --json
    if [ "$coupled" = 1 ]; then ext=s4p; else ext=s2p; fi
    run "$t-touchstone" "$t" --sweep f=1GHz:3GHz:3 --touchstone line.$ext
    run "$t-touchstone-one" "$t" --touchstone line.$ext
    run "$t-fieldcheck" "$t" --field-check
    run "$t-fieldcheck-json" "$t" --field-check --json
    run "$t-fieldcheck-f10" "$t" f=10GHz er=4.5 --field-check
    run "$t-solver" "$t" --solver field
    run "$t-solver-json" "$t" --solver field --json
    if [ "$coupled" = 1 ]; then
        run "$t-solver-syn" "$t" --solver field --synthesize Z_even=60 --synthesize Z_odd=40
    else
        run "$t-solver-syn" "$t" --solver field --synthesize Z0=40
    fi
done

# The arbitrary line on every example of the examples file.
awk -v dir="$scratch" 'BEGIN{n=0} /^%/ && prev=="" {n++; f=sprintf("%s/example%02d.txt", dir, n)} n>0 {print > f} {prev=$0}' \
    "$src/linecalc/crosssection/transmissionlines.txt"
for d in "$scratch"/example*.txt; do
    e=$(basename "$d" .txt)
    run "arbitrary-$e" arbitrary --definition "$e.txt"
    run "arbitrary-$e-json" arbitrary --definition "$e.txt" --json f=3GHz L=20mm
    run "arbitrary-$e-circuit" arbitrary --definition "$e.txt" --circuit
    run "arbitrary-$e-angle" arbitrary --definition "$e.txt" --synthesize Angle=90
done
run arbitrary-missing arbitrary --definition /nonexistent
run bad-type nosuchline
run bad-unit microstrip W=3furlong

# The window.
QT_QPA_PLATFORM=offscreen "$build/linecalc/linecalc_dump_window" >"$out/window.txt" 2>/dev/null
echo "recorded $n CLI cases and the window into $out"
