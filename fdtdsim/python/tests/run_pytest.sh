#!/bin/sh
# run_pytest.sh PYTHON TESTFILE: pytest on one file; status 77 (skipped) with
# a message when pytest or numpy is missing.
python=$1
test=$2
for module in pytest numpy; do
  if ! "$python" -c "import $module" 2>/dev/null; then
    echo "SKIPPED: $python has no $module (Debian package python3-$module)"
    exit 77
  fi
done
# A scratch folder of this file's own (pytest empties it first), not the
# machine-wide /tmp/pytest-of-USER that other runs clean up.
scratch=${FDTD_PY_SCRATCH:-${TMPDIR:-/tmp}/fdtdsim-python-tests}/$(basename "$test" .py)
mkdir -p "$(dirname "$scratch")"
exec "$python" -m pytest -q -p no:cacheprovider --basetemp "$scratch" "$test"
