#!/usr/bin/python3
"""Writes the plug-in data units plugins/data/<member>.cpp.

Every module family_*.py next to this script contributes one family: it
provides units(), yielding (file stem, C++ text), and optionally report().

  plugingen.py            write all units (only files whose text changed)
  plugingen.py --check    exit 1 when a committed unit differs from the model
  plugingen.py --report   print the model's resonances for a few parts
  plugingen.py mlcc01 ... restrict to the named members
  plugingen.py --family mlcc   restrict to one family module
"""

import argparse
import glob
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'plugins', 'data'))


def families():
    sys.path.insert(0, HERE)
    for path in sorted(glob.glob(os.path.join(HERE, 'family_*.py'))):
        yield importlib.import_module(os.path.splitext(os.path.basename(path))[0])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('members', nargs='*')
    ap.add_argument('--out', default=DEFAULT_OUT)
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--report', action='store_true')
    ap.add_argument('--family', help='only family_<FAMILY>.py')
    args = ap.parse_args()

    chosen = [f for f in families()
              if not args.family or f.__name__ == 'family_' + args.family]
    if args.report:
        for fam in chosen:
            if hasattr(fam, 'report'):
                print('\n'.join(fam.report()))
        return 0

    stale = []
    for fam in chosen:
        for stem, text in fam.units():
            if args.members and stem not in args.members:
                continue
            path = os.path.join(args.out, stem + '.cpp')
            old = None
            if os.path.exists(path):
                with open(path, 'rb') as f:
                    old = f.read().decode('latin-1')
            if old == text:
                continue
            if args.check:
                stale.append(stem)
            else:
                with open(path, 'wb') as f:
                    f.write(text.encode('latin-1'))
                print('wrote', path)
    if stale:
        print('out of date with the generator:', ' '.join(stale))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
