#!/usr/bin/env python3
"""Opens every dump path the documentation quotes in dumps the examples write.

Usage: docs_dump_paths.py FDTDSIM README REFERENCE SCRATCH

The paths are the backticked ones beginning with "/" in the README's "Dump file
layout" paragraph and table, and in any table of the input reference whose
first column quotes such paths. "Q" in a path stands for the dump's quantity.
A table row also names the type (float64, uint8 [nz][ny][nx], ...) and, in
backticks in its last column, the attributes the path carries; both are
checked. Rows that say "time dumps" or "frequency dumps" are checked in that
kind of dump, the others in both.

The dumps come from the reference's Dump example placed into its complete
example, as the examples test runs it. Exit 77 (skipped) without h5py.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_examples  # noqa: E402

try:
    import h5py
except ImportError:
    print("SKIP: h5py is not installed (Debian package python3-h5py)")
    sys.exit(77)

TICKED = re.compile(r"`([^`]*)`")
TYPE = re.compile(r"(?:u?int|float)\d+")


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def layout_rows(path, readme):
    """(document line, paths, type text, content text) of each layout row,
    and (line, path) of the paths quoted in the README's layout paragraph."""
    lines = open(path, encoding="utf-8").read().split("\n")
    rows, prose = [], []
    # The README's layout: from its paragraph to the blank line after the table.
    state = "before" if readme else "table"
    for number, text in enumerate(lines, 1):
        if state == "before" and text.startswith("Dump file layout"):
            state = "paragraph"
        if state == "before" or state == "after":
            continue
        if not text.startswith("|"):
            if readme and state == "rows":
                state = "after"
            elif state == "paragraph":
                prose += [(number, t) for t in TICKED.findall(text) if t.startswith("/")]
            continue
        if readme:
            state = "rows"
        parts = cells(text)
        paths = [t for t in TICKED.findall(parts[0]) if t.startswith("/")]
        if paths and len(parts) >= 3:
            rows.append((number, paths, parts[1], parts[-1]))
    return rows, prose


def concrete(path, quantity):
    return "/".join(quantity + p[1:] if p == "Q" or p.startswith("Q_") else p for p in path.split("/"))


def check(dumps, source, line, path, dtype, rank, attributes):
    """Problems of one documented path in the dumps it belongs to."""
    problems = []
    for kind, (file_name, quantity) in dumps.items():
        name = concrete(path, quantity)
        with h5py.File(file_name, "r") as f:
            if name not in f:
                problems.append(f"{source}:{line}: {name} is not in the {kind} dump {os.path.basename(file_name)}")
                continue
            node = f[name]
            if dtype and str(node.dtype) != dtype:
                problems.append(f"{source}:{line}: {name} is {node.dtype}, documented {dtype}")
            if rank is not None and len(node.shape) != rank:
                problems.append(f"{source}:{line}: {name} has shape {node.shape}, documented rank {rank}")
            for a in attributes:
                if a not in node.attrs:
                    problems.append(f"{source}:{line}: {name} has no attribute '{a}'")
    return problems


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    fdtdsim, readme, reference, scratch = sys.argv[1:]
    found = docs_examples.blocks(reference)
    frame = next(text for _, info, text in found if info == "fdtd")
    dump_part = next((text for _, info, text in found if info == "fdtd-part" and "\nDump " in "\n" + text), None)
    if dump_part is None:
        print(f"FAIL: {reference} has no Dump example", file=sys.stderr)
        return 1
    os.makedirs(scratch, exist_ok=True)
    work = tempfile.TemporaryDirectory(dir=scratch)
    with open(os.path.join(work.name, "input.fdtd"), "w", encoding="utf-8") as f:
        f.write(docs_examples.quick(docs_examples.complete(frame, dump_part)))
    run = subprocess.run([fdtdsim, "input.fdtd"], cwd=work.name, capture_output=True, text=True, errors="replace",
                         timeout=120)
    if run.returncode != 0:
        print(f"FAIL: the Dump example does not run (status {run.returncode}):\n{run.stderr}", file=sys.stderr)
        return 1
    dumps = {}
    for line in dump_part.split("\n"):
        m = re.match(r"Dump (\S) (every|at) \S+ \S+ \S+ (.+)$", line)
        if m:
            dumps["time" if m.group(2) == "every" else "frequency"] = (os.path.join(work.name, m.group(3)), m.group(1))
    if set(dumps) != {"time", "frequency"}:
        print("FAIL: the Dump example needs a time and a frequency dump", file=sys.stderr)
        return 1

    problems, checked = [], 0
    for source, is_readme in ((readme, True), (reference, False)):
        rows, prose = layout_rows(source, is_readme)
        if is_readme and not rows:
            problems.append(f"{source}: no dump layout table found")
        for line, paths, type_text, content in rows:
            kinds = [k for k in ("time", "frequency") if f"{k} dumps" in content] or ["time", "frequency"]
            types = TYPE.findall(type_text)
            rank = type_text.count("[") if "[" in type_text else None
            attributes = [a for a in TICKED.findall(content) if re.fullmatch(r"[a-z_]+", a)]
            for i, path in enumerate(paths):
                dtype = types[i] if len(types) == len(paths) else (types[0] if len(types) == 1 else None)
                is_group = path == "/"
                problems += check({k: dumps[k] for k in kinds}, source, line, path, None if is_group else dtype,
                                  None if is_group else rank, attributes)
                checked += 1
        for line, path in prose:
            kinds = [k for k in ("time", "frequency") if path.split("/")[1].split("_")[0] in ("Q", dumps[k][1])]
            if not kinds:
                problems.append(f"{source}:{line}: {path} names a quantity that no example dump holds")
            problems += check({k: dumps[k] for k in kinds}, source, line, path, None, None, [])
            checked += 1
    for p in problems:
        print("FAIL: " + p, file=sys.stderr)
    print(f"{checked} documented dump paths checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
