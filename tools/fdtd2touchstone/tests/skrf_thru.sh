#!/bin/bash
# The example through-line with every port excited, written as .s2p and read
# back by scikit-rf.
# usage: skrf_thru.sh FDTDSIM FDTD2TOUCHSTONE EXAMPLE PYTHON SKRF_LOAD_PY
set -eu
fdtdsim=$1 convert=$2 example=$3 python=$4 loader=$5
if ! "$python" -c "import skrf" 2>/dev/null; then
    echo "SKIPPED: scikit-rf (python3-scikit-rf) is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$example" thru.fdtd
"$fdtdsim" thru.fdtd -a -t2
echo
"$convert" thru_2port.dat thru_2port.s2p
exec "$python" "$loader" thru_2port.s2p 2 thru
