#!/usr/bin/env python3
"""Runs every example of the input-language reference through fdtdsim.

Usage: docs_examples.py FDTDSIM DOCUMENT SCRATCH

Blocks fenced as ```fdtd are complete files and run as they stand. Blocks
fenced as ```fdtd-part hold the lines of one kind; they are placed into the
document's own complete example (the first ```fdtd block): a Sim, Freq,
Boundary or mesh line replaces the frame's line of that kind, Radiation goes
after Freq, PML after Boundary, and the object lines go to the end (an
Electric port 1 of the block replaces the frame's port 1). Each file must run
to the end with status 0; the step limit of the Sim line is set to one pulse
length so that a block costs milliseconds.
"""
import os
import re
import subprocess
import sys
import tempfile

HEADER_ORDER = ["Sim", "Freq", "Radiation", "Boundary", "PML"]


def blocks(path):
    """(line of the opening fence, info word, text) of every fenced block."""
    found = []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^```(\S*)\s*$", lines[i])
        if m:
            start, info, body = i + 1, m.group(1), []
            i += 1
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                raise SystemExit(f"{path}:{start}: fenced block is never closed")
            found.append((start, info, "\n".join(body) + "\n"))
        i += 1
    return found


def is_mesh(line):
    return len(line) > 5 and line[1:6] == "Mesh "


def keyword(line):
    return line.split(" ", 1)[0]


def complete(frame, part):
    """The frame file with the lines of the block put in place."""
    lines = frame.rstrip("\n").split("\n")
    head = [l for l in lines if l.startswith("#")]
    rest = [l for l in lines if not l.startswith("#")]
    header = {}
    mesh = []
    objects = []
    for l in rest:
        if is_mesh(l):
            mesh.append(l)
        elif keyword(l) in HEADER_ORDER and not mesh:
            header[keyword(l)] = l
        else:
            objects.append(l)
    new_mesh = []
    new_objects = []
    for l in part.rstrip("\n").split("\n"):
        if l.startswith("#"):
            head.append(l)
        elif is_mesh(l):
            new_mesh.append(l)
        elif keyword(l) in HEADER_ORDER:
            header[keyword(l)] = l
        else:
            new_objects.append(l)
    if new_mesh:
        mesh = new_mesh
    if any(l.startswith("Electric 1 ") for l in new_objects):
        objects = [l for l in objects if not l.startswith("Electric 1 ")]
    ordered = [header[k] for k in HEADER_ORDER if k in header]
    return "\n".join(head + ordered + mesh + objects + new_objects) + "\n"


def quick(text):
    """The same file with at most one pulse length of steps."""
    return re.sub(r"^Sim \d+ ", "Sim 1 ", text, count=1, flags=re.M)


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    fdtdsim, document, scratch = sys.argv[1:]
    found = blocks(document)
    complete_blocks = [b for b in found if b[1] == "fdtd"]
    parts = [b for b in found if b[1] == "fdtd-part"]
    if not complete_blocks:
        print(f"FAIL: {document} has no ```fdtd block", file=sys.stderr)
        return 1
    frame = complete_blocks[0][2]
    failures = 0
    os.makedirs(scratch, exist_ok=True)
    work = tempfile.TemporaryDirectory(dir=scratch)
    for line, info, text in complete_blocks + parts:
        source = text if info == "fdtd" else complete(frame, text)
        folder = os.path.join(work.name, f"line{line}")
        os.makedirs(folder)
        input_path = os.path.join(folder, "input.fdtd")
        with open(input_path, "w", encoding="utf-8") as f:
            f.write(quick(source))
        run = subprocess.run([fdtdsim, "input.fdtd"], cwd=folder, capture_output=True, text=True,
                             errors="replace", timeout=120)
        if run.returncode != 0:
            failures += 1
            status = run.returncode - 256 if run.returncode > 127 else run.returncode
            print(f"FAIL: {document}:{line}: the ```{info} block is refused with status {status}:\n"
                  f"{run.stderr.strip()}\n--- file run ---\n{source}", file=sys.stderr)
    print(f"{len(complete_blocks)} complete and {len(parts)} partial examples run, {failures} refused")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
