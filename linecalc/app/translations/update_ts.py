#!/usr/bin/env python3
"""Refresh the .ts files of linecalc from the sources, keeping the translations.

    python3 linecalc/app/translations/update_ts.py [LUPDATE]

lupdate alone would file the line models' texts under their class names, but the
models translate through TransmissionLine::tr, i.e. in the context "QObject".
This script runs lupdate into a scratch file and moves every context of a class
without Q_OBJECT (lupdate names them in its warnings) into "QObject", merging
duplicates. Existing translations are kept in their order; texts no longer in the sources
are dropped (and listed), new ones are added as unfinished after them. A run
over an up-to-date file leaves it byte for byte as it was.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
LINECALC = os.path.dirname(os.path.dirname(HERE))
SOURCES = ["app", "models", "crosssection"]
BASE_CONTEXT = "QObject"


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def extract(lupdate):
    """Returns [(context, source)] in source order, contexts already mapped."""
    with tempfile.TemporaryDirectory() as tmp:
        scratch = os.path.join(tmp, "scratch.ts")
        run = subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", *SOURCES,
                              "-ts", scratch], cwd=LINECALC, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(scratch):
            sys.exit("lupdate failed:\n" + run.stdout + run.stderr)
        # These classes get tr() from TransmissionLine, not from a meta-object.
        plain = set(re.findall(r"Class '([^']+)' lacks Q_OBJECT macro", run.stdout + run.stderr))
        root = ET.parse(scratch).getroot()
    found = []
    for context in root.iter("context"):
        name = context.findtext("name")
        mapped = BASE_CONTEXT if name in plain else name
        for message in context.iter("message"):
            key = (mapped, message.findtext("source"))
            if key not in found:
                found.append(key)
    return found


def existing(path):
    """(context, source) -> (translation text, finished), in file order."""
    if not os.path.exists(path):
        return {}
    known = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            tr = message.find("translation")
            text = (tr.text or "") if tr is not None else ""
            finished = tr is not None and tr.get("type") not in ("unfinished", "obsolete", "vanished")
            known[(name, message.findtext("source"))] = (text, finished)
    return known


def ordered(found, known):
    """The texts to write: those already in the file in the file's order, then
    the new ones in source order, so that a run over an up-to-date file
    changes nothing."""
    current = set(found)
    kept = [key for key in known if key in current]
    return kept + [key for key in found if key not in known]


def write(path, language, found, known):
    found = ordered(found, known)
    contexts = sorted({c for c, _ in found}, key=lambda c: (c == BASE_CONTEXT, c))
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
           '<TS version="2.1" language="%s">' % language]
    unfinished = 0
    for context in contexts:
        out += ["<context>", "    <name>%s</name>" % escape(context)]
        for c, source in found:
            if c != context:
                continue
            text, finished = known.get((c, source), ("", False))
            unfinished += not finished
            attr = "" if finished else ' type="unfinished"'
            out += ["    <message>", "        <source>%s</source>" % escape(source),
                    "        <translation%s>%s</translation>" % (attr, escape(text)), "    </message>"]
        out.append("</context>")
    out.append("</TS>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return unfinished


def main():
    lupdate = sys.argv[1] if len(sys.argv) > 1 else "/usr/lib/qt6/bin/lupdate"
    found = extract(lupdate)
    for name in sorted(os.listdir(HERE)):
        m = re.fullmatch(r"translation_(\w+)\.ts", name)
        if not m:
            continue
        path = os.path.join(HERE, name)
        known = existing(path)
        dropped = [s for (c, s) in known if (c, s) not in found]
        language = m.group(1) if "_" in m.group(1) else m.group(1) + "_" + m.group(1).upper()
        unfinished = write(path, language, found, known)
        print("%s: %d texts, %d unfinished, %d dropped" % (name, len(found), unfinished, len(dropped)))
        for source in dropped:
            print("  dropped: %r" % source)


if __name__ == "__main__":
    main()
