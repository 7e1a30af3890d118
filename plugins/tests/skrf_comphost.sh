#!/bin/bash
# A series and a shunt part written as .s2p by comphost and read back by
# scikit-rf. usage: skrf_comphost.sh COMPHOST PYTHON SKRF_LOAD_PY
set -eu
comphost=$1 python=$2 loader=$3
if ! "$python" -c "import skrf" 2>/dev/null; then
    echo "SKIPPED: scikit-rf (python3-scikit-rf) is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$comphost" mlcc03 "C=10 pF" --sweep 1e8 2e10 40 --touchstone "$work/series.s2p" > /dev/null
"$python" "$loader" "$work/series.s2p" 2
"$comphost" coil01 "L=2.2 nH" --sweep 1e7 6e9 30 --shunt --touchstone "$work/shunt.s2p" > /dev/null
"$python" "$loader" "$work/shunt.s2p" 2
