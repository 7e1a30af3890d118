#!/usr/bin/env python3
"""Reads a field dump back with h5py and compares it with an expectation file.

usage: check_dump.py DUMP.h5 EXPECT.txt

EXPECT.txt holds key=value lines: quantity, domain, units, normal, x, y, z
(comma-separated coordinates), labels (the times or the frequencies), and any
number of "value=DATASET,FLATINDEX,NUMBER" lines. The XDMF file beside the
dump is checked too: every DataItem must name a dataset of the dump with the
dimensions it declares. Prints what differs and exits 1, or exits 0.
"""
import sys
import xml.etree.ElementTree as ET

import h5py
import numpy as np


def main():
    dump, expect_path = sys.argv[1], sys.argv[2]
    expect = {}
    values = []
    with open(expect_path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            key, _, val = line.partition("=")
            if key == "value":
                values.append(val)
            else:
                expect[key] = val
    problems = []

    def numbers(text):
        return np.array([float(v) for v in text.split(",")]) if text else np.array([])

    with h5py.File(dump, "r") as h:
        for key in ("quantity", "domain", "units"):
            got = h.attrs[key]
            got = got.decode() if isinstance(got, bytes) else str(got)
            if got != expect[key]:
                problems.append(f"attribute {key}: {got!r}, expected {expect[key]!r}")
        if int(h.attrs["normal"]) != int(expect["normal"]):
            problems.append(f"normal {int(h.attrs['normal'])}, expected {expect['normal']}")
        shape = []
        for axis in ("x", "y", "z"):
            got = h[axis][...]
            want = numbers(expect[axis])
            unit = h[axis].attrs["units"]
            unit = unit.decode() if isinstance(unit, bytes) else str(unit)
            if unit != "m":
                problems.append(f"/{axis} units {unit!r}")
            if got.dtype != np.float64 or got.shape != want.shape or not np.array_equal(got, want):
                problems.append(f"/{axis} = {got} ({got.dtype}), expected {want}")
            shape.append(len(want))
        nz_ny_nx = (shape[2], shape[1], shape[0])
        if h["metal"].shape != nz_ny_nx or h["metal"].dtype != np.uint8:
            problems.append(f"/metal shape {h['metal'].shape} {h['metal'].dtype}")
        q = expect["quantity"]
        labels = numbers(expect["labels"])
        if expect["domain"] == "time":
            got = h["times"][...]
            names = [f"{q}/{k:06d}" for k in range(len(labels))]
            if h["steps"].shape != labels.shape:
                problems.append(f"/steps shape {h['steps'].shape}")
        else:
            got = h["frequencies"][...]
            names = [f"{q}_{part}/{k:06d}" for k in range(len(labels)) for part in ("re", "im", "abs")]
        if got.shape != labels.shape or not np.allclose(got, labels, rtol=1e-15, atol=0):
            problems.append(f"labels {got}, expected {labels}")
        for name in names:
            if name not in h:
                problems.append(f"missing dataset /{name}")
                continue
            want = nz_ny_nx if name.split("/")[0].endswith("_abs") else nz_ny_nx + (3,)
            if h[name].shape != want or h[name].dtype != np.float32:
                problems.append(f"/{name} shape {h[name].shape} {h[name].dtype}, expected {want} float32")
        for v in values:
            name, index, number = v.split(",")
            got = h[name][...].reshape(-1)[int(index)]
            if not np.isclose(got, float(number), rtol=1e-6, atol=0):
                problems.append(f"/{name}[{index}] = {got}, expected {number}")

        xmf = dump[:-3] + ".xmf" if dump.endswith(".h5") else dump + ".xmf"
        root = ET.parse(xmf).getroot()
        grids = root.findall("./Domain/Grid/Grid")
        if len(grids) != len(labels):
            problems.append(f"{len(grids)} grids in the XDMF file, expected {len(labels)}")
        for item in root.iter("DataItem"):
            ref = item.text.strip()
            _, _, path = ref.partition(":")
            dims = tuple(int(d) for d in item.attrib["Dimensions"].split())
            if path.lstrip("/") not in h:
                problems.append(f"XDMF refers to missing {path}")
            elif h[path].shape != dims:
                problems.append(f"XDMF {path}: dimensions {dims}, dataset {h[path].shape}")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
