#!/bin/bash
# The example through-line with every port excited, written as .s2p and read
# back by scikit-rf; with port 1 excited alone, a .s1p that scikit-rf reads
# as one port and no .s2p.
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
"$fdtdsim" thru.fdtd -t2
echo
if "$convert" thru_2port.dat port1.s2p 2>err.txt; then
    echo "FAILED: a port-1 dataset of two ports was written as .s2p"
    exit 1
fi
cat err.txt
grep -q -- "-a" err.txt || { echo "FAILED: the refusal does not name -a"; exit 1; }
[ ! -e port1.s2p ] || { echo "FAILED: port1.s2p exists"; exit 1; }
"$convert" thru_2port.dat port1.s1p
"$python" "$loader" port1.s1p 1

"$fdtdsim" thru.fdtd -a -t2
echo
"$convert" thru_2port.dat thru_2port.s2p
exec "$python" "$loader" thru_2port.s2p 2 thru
