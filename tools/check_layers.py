#!/usr/bin/env python3
"""Checks that fdtdsim's layers include only downwards.

usage: check_layers.py FDTDSIM_DIR          (exit 1 and one line per arrow upwards)
       check_layers.py --self-test          (the check finds an upward include in a scratch tree)

Every `#include "name"` of a file in a layer folder is looked up in the layer
folders and in suitecore/ (next to FDTDSIM_DIR's parent); a header found in a
layer that is not below the including one, or in no single folder although it
is one of ours, is reported. The libraries' include paths give the same
answer at build time (the *_selfcontained targets); this names the file and
line.
"""
import os
import re
import sys
import tempfile

# Lowest first; folders on one rank do not see one another.
LAYERS = [("suitecore", 0), ("io", 1), ("parallel", 1), ("engine", 2), ("results", 3), ("setup", 4), ("run", 5)]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folders(fdtdsim):
    out = {}
    for name, rank in LAYERS:
        path = os.path.join(os.path.dirname(os.path.abspath(fdtdsim)), name) if name == "suitecore" \
            else os.path.join(fdtdsim, name)
        if os.path.isdir(path):
            out[name] = (path, rank)
    return out


def violations(fdtdsim):
    layers = folders(fdtdsim)
    headers = {}  # header name -> layers holding it
    for name, (path, _) in layers.items():
        for f in os.listdir(path):
            if f.endswith(".h"):
                headers.setdefault(f, []).append(name)
    found = []
    for name, (path, rank) in layers.items():
        for f in sorted(os.listdir(path)):
            if not f.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, f), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.basename(m.group(1))
                    owners = headers.get(target, [])
                    where = f"{name}/{f}:{number}"
                    if name in owners:
                        continue  # its own folder comes first on the path
                    if len(owners) > 1:
                        found.append(f"{where}: \"{target}\" is in several layers ({', '.join(owners)})")
                    elif owners and layers[owners[0]][1] >= rank:
                        found.append(f"{where}: includes \"{target}\" from {owners[0]}/, which is not below {name}/")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        fdtdsim = os.path.join(root, "fdtdsim")
        for layer in ("engine", "run", "io", "parallel"):
            os.makedirs(os.path.join(fdtdsim, layer))
        os.makedirs(os.path.join(root, "suitecore"))
        files = {
            "suitecore/atomicfile.h": "",
            "fdtdsim/run/simulation.h": '#include "engine.h"\n',
            "fdtdsim/engine/engine.h": '#include "ranks.h"\n#include <vector>\n',
            "fdtdsim/engine/timeloop.cpp": '#include "engine.h"\n\n#include "simulation.h"\n',
            "fdtdsim/parallel/ranks.h": '#include "h5dump.h"\n',
            "fdtdsim/io/h5dump.h": '#include "atomicfile.h"\n',
        }
        for rel, text in files.items():
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        got = violations(fdtdsim)
        want = ['engine/timeloop.cpp:3: includes "simulation.h" from run/, which is not below engine/',
                'parallel/ranks.h:1: includes "h5dump.h" from io/, which is not below parallel/']
        if sorted(got) != sorted(want):
            print("self-test failed; found:\n  " + "\n  ".join(got))
            return 1
    print("self-test: the upward includes of the scratch tree are found, the downward ones pass")
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip())
        return 2
    layers = folders(sys.argv[1])
    if "engine" not in layers:
        print(f"no layer folders under {sys.argv[1]}")
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    if found:
        return 1
    print(f"{len(layers)} layer folders ({', '.join(layers)}): every include points downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
