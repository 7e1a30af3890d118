"""Reads fdtdsim's result dataset files ("ZarnData") into numpy arrays.

    import zarndata
    d = zarndata.read("thru_2port.dat")
    print(d.frequency[0], d.s[0, 1, 0], d.port_impedance)   # Hz, S21, ohms

Read-only; needs numpy and the standard library alone. A damaged file
(wrong checksum, cut short, bytes after the values) raises DatasetError.

Dataset attributes:
  variables       every entry by name, in file order (numpy arrays: float64
                  for real entries, complex128 for complex ones)
  dependencies    name -> tuple of the independent variables' names
  frequency       (F,) Hz
  ports           P, the number of ports (entries S11 ... SP1)
  s               (F, P, P) complex, s[k, j, i] = S(j+1)(i+1) at frequency k;
                  columns the run did not compute (without fdtdsim -a only
                  port 1's column exists) are NaN
  complete        True when every column is present
  port_impedance  (P,) ohms, or None when the run did not store them
  far_field       a FarField, or None without a Radiation line

FarField attributes (R radiation frequencies, B elevations, A azimuths;
arrays indexed [frequency, elevation, azimuth]):
  azimuth (A,), elevation (B,)  degrees
  frequency       (R,) Hz, or None for a dataset of one radiation frequency
                  (which does not store it)
  directivity     (R, B, A) linear
  e_azimuth, e_elevation        (R, B, A) complex, normalised field components
  directivity_dbi (R,) maximum directivity in dBi (NaN: no radiated power)
  efficiency      (R,) percent
"""
import os
import stat
import struct
import zlib

import numpy as np

__all__ = ["read", "parse", "Dataset", "FarField", "DatasetError", "MAX_BYTES"]

_MAGIC = b"ZarnData"
_VERSION = 0x03020000
_CHECKSUM_TAG = b"ZCRC"
_PRESENT, _DEPENDENCY, _REAL = 1, 2, 4

# The limit of fdtd2touchstone's reader.
MAX_BYTES = 256 << 20


class DatasetError(ValueError):
    """The bytes are not a readable dataset."""


class FarField:
    def __init__(self, variables):
        az = variables["azimuth"]
        el = variables["elevation"]
        self.azimuth = az
        self.elevation = el
        self.frequency = variables.get("radiation_frequency")
        count = 1 if self.frequency is None else len(self.frequency)
        shape = (count, len(el), len(az))
        try:
            self.directivity = variables["radiation"].reshape(shape)
            self.e_azimuth = variables["E_azi"].reshape(shape)
            self.e_elevation = variables["E_elev"].reshape(shape)
        except ValueError:
            raise DatasetError("radiation pattern does not match its azimuth and elevation lists") from None
        self.directivity_dbi = variables["directivity_dBi"]
        self.efficiency = variables["efficiency"]
        if len(self.directivity_dbi) != count or len(self.efficiency) != count:
            raise DatasetError("radiation pattern does not match its azimuth and elevation lists")


def _entry_name(row, column):
    # The writer puts the characters 48 + row and 48 + column after the S.
    return "S" + chr(48 + row) + chr(48 + column)


class Dataset:
    def __init__(self, variables, dependencies):
        self.variables = variables
        self.dependencies = dependencies
        if "frequency" not in variables or variables["frequency"].dtype != np.float64:
            raise DatasetError("dataset has no frequency variable")
        self.frequency = variables["frequency"]
        F = len(self.frequency)
        P = 0
        while 48 + P + 1 < 256 and _entry_name(P + 1, 1) in variables:
            P += 1
        if P == 0:
            raise DatasetError("dataset has no S-parameters")
        self.ports = P
        self.s = np.full((F, P, P), np.nan + 1j * np.nan)
        self.complete = True
        for column in range(P):
            for row in range(P):
                name = _entry_name(row + 1, column + 1)
                v = variables.get(name)
                if v is None:
                    self.complete = False
                    continue
                if v.dtype != np.complex128 or len(v) != F:
                    raise DatasetError("variable %s does not match the frequency list" % name)
                self.s[:, row, column] = v
        z = variables.get("port_impedance")
        if z is not None and (z.dtype != np.float64 or len(z) != P):
            raise DatasetError("variable port_impedance does not match the port count")
        self.port_impedance = z
        names = ("radiation", "E_azi", "E_elev", "directivity_dBi", "efficiency", "azimuth", "elevation")
        self.far_field = FarField(variables) if all(n in variables for n in names) else None


def parse(data):
    """The Dataset of the bytes of a dataset file."""
    data = bytes(data)
    if len(data) < 16 or data[:8] != _MAGIC:
        raise DatasetError('not a dataset file (no "ZarnData" header)')
    version, entry_bytes = struct.unpack_from("<II", data, 8)
    if version != _VERSION:
        raise DatasetError("unsupported dataset version")
    end = len(data)
    # The closing record "ZCRC" + CRC-32 of every byte before it; older files
    # have none.
    if len(data) >= 24 and data[-8:-4] == _CHECKSUM_TAG:
        if zlib.crc32(data[:-8]) != struct.unpack_from("<I", data, len(data) - 4)[0]:
            raise DatasetError("damaged dataset (its checksum does not match its content)")
        end -= 8
    header_end = 16 + entry_bytes
    if header_end > end:
        raise DatasetError("truncated dataset (entry block runs past the end of the file)")

    entries = []
    at = 16
    while at < header_end:
        if at + 8 > header_end:
            raise DatasetError("corrupt dataset entry block")
        flags, count = struct.unpack_from("<II", data, at)
        at += 8
        if not flags & _PRESENT:
            raise DatasetError("corrupt dataset entry block")
        texts = []
        for _ in range(2 if flags & _DEPENDENCY else 1):
            zero = data.find(b"\0", at, header_end)
            if zero < 0:
                raise DatasetError("corrupt dataset entry block")
            texts.append(data[at:zero].decode("latin-1"))
            at = zero + 1
        entries.append((texts[0], texts[1] if len(texts) > 1 else "", bool(flags & _REAL), count))

    value_bytes = sum(count * (8 if real else 16) for _, _, real, count in entries)
    if header_end + value_bytes > end:
        raise DatasetError("truncated dataset (values missing)")
    if header_end + value_bytes < end:
        raise DatasetError("damaged dataset (unexpected bytes after the values)")

    variables, dependencies = {}, {}
    at = header_end
    for name, dependency, real, count in entries:
        values = np.frombuffer(data, dtype="<f8", count=count * (1 if real else 2), offset=at)
        at += values.nbytes
        values = values.astype(np.float64)
        if not real:
            values = values[0::2] + 1j * values[1::2]
        # The first of a repeated name counts, as for fdtd2touchstone.
        if name not in variables:
            variables[name] = values
            dependencies[name] = tuple(dependency.split()) if dependency else ()
    return Dataset(variables, dependencies)


def read(path):
    """The Dataset of the file at path (a regular file of at most MAX_BYTES)."""
    with open(path, "rb") as f:
        info = os.fstat(f.fileno())
        if not stat.S_ISREG(info.st_mode):
            raise DatasetError("%s: not a regular file" % path)
        if info.st_size > MAX_BYTES:
            raise DatasetError("%s: larger than %d MiB, too large for a dataset" % (path, MAX_BYTES >> 20))
        data = f.read()
    try:
        return parse(data)
    except DatasetError as e:
        raise DatasetError("%s: %s" % (path, e)) from None
