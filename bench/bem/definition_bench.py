#!/usr/bin/env python3
"""Time of linecalc-cli on large cross-section definitions.

Writes definitions of N zero-thickness strips on a substrate (strips listed after
the blocks, and before them), and of N variables with strips that use them, and
prints the wall time of `linecalc-cli arbitrary --definition` for each, with the
first line of its message (such definitions end at the element limit). The
parse used to try every polygon pair: 8,000 strips took 6 s, 100,000 more than a
minute.

Never fails the test command: it is not part of it.

With --before EXE (another build of linecalc-cli, e.g. of an earlier commit) both
programs are measured on the same files.

usage: definition_bench.py [--build DIR] [--cli EXE] [--before EXE]
                           [--counts 8000,100000] [--timeout 120]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def strips(n, late=False):
    width = 3 * n
    blocks = [f"air: 1 0 azure 0/1 {width}/1 {width}/20 0/20",
              f"sub: 4 0 gray 0/0 {width}/0 {width}/1 0/1",
              f"gnd: gnd 1e-8 orange 0/0 {width}/0"]
    lines = [f"s{i}: signal 1e-8 red {3 * i + 1}/1 {3 * i + 2}/1" for i in range(n)]
    return "\n".join(["unit mm"] + (lines + blocks if late else blocks + lines)) + "\n"


def variables(n):
    width = 3 * n
    lines = ["unit mm"] + [f"@v{i}={i}" for i in range(n)]
    lines += [f"air: 1 0 azure 0/1 {width}/1 {width}/20 0/20",
              f"sub: 4 0 gray 0/0 {width}/0 {width}/1 0/1",
              f"gnd: gnd 1e-8 orange 0/0 {width}/0"]
    lines += [f"s{i}: signal 1e-8 red 1+v{3 * i}/1 v{3 * i}+2/1" for i in range(n)]
    return "\n".join(lines) + "\n"


def run(exe, path, timeout):
    start = time.monotonic()
    try:
        r = subprocess.run([exe, "arbitrary", "--definition", path], capture_output=True, text=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return f"more than {timeout} s", "(timed out)"
    seconds = time.monotonic() - start
    first = (r.stderr.strip().splitlines() or ["(no message)"])[0]
    return f"{seconds:.2f} s", f"exit {r.returncode}: {first[:70]}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--cli")
    ap.add_argument("--before")
    ap.add_argument("--counts", default="8000,100000")
    ap.add_argument("--timeout", type=float, default=120)
    a = ap.parse_args()
    cli = os.path.abspath(a.cli or os.path.join(a.build, "linecalc", "linecalc-cli"))
    if not os.access(cli, os.X_OK):
        sys.exit(f"no linecalc-cli at {cli} (build it, or give --cli)")
    programs = [("now", cli)] + ([("before", os.path.abspath(a.before))] if a.before else [])
    counts = [int(c) for c in a.counts.split(",")]
    with tempfile.TemporaryDirectory() as tmp:
        cases = []
        for n in counts:
            for name, text in [(f"{n} strips", strips(n)), (f"{n} strips before the blocks", strips(n, True)),
                               (f"{n} variables and strips", variables(n))]:
                path = os.path.join(tmp, f"def{len(cases)}.txt")
                with open(path, "w") as f:
                    f.write(text)
                cases.append((name, path))
        for name, path in cases:
            for label, exe in programs:
                t, message = run(exe, path, a.timeout)
                print(f"{name:32s} {label:7s} {t:>12s}  {message}")


if __name__ == "__main__":
    main()
