"""Murata multilayer ceramic capacitors (mlcc01..mlcc12): member texts and
ladder tables derived from a physical model of each series.

The model (not measurements):

* Cell 0: nominal capacitance, main capacitance C0 and insulation resistance.
  C0G (TC) parts: C0 = nominal, Rins = 10 GOhm. High-dielectric-constant
  (HK) parts: Rins = min(10 GOhm, 50 Ohm*F / C); C0 is scaled so that the
  capacitance seen at the 1 kHz catalogue test frequency equals the nominal.
* Cell 1: electrode resistance Rs and series inductance Ls. The total
  low-frequency ESL is a property of the package; Rs falls with capacitance
  as more electrodes lie in parallel and rises for smaller packages.
* Skin effect: three sections of R in parallel with L whose corner
  frequencies (1, 4, 16 GHz) stagger the rise of the electrode resistance
  with the square root of frequency above F_SKIN; their inductances are part
  of the ESL, so the inductance falls slightly at high frequency.
* HK dielectric loss: a chain of R || C sections with time constants spread
  evenly in log(tau) from TAU_MAX to TAU_MIN. With section capacitance
  Cs = pi * C0 / (2 * tan_delta * ln r) (r = time-constant ratio of neighbouring
  sections) the chain adds an almost frequency-independent loss angle tan_delta
  and, consistently, a capacitance that falls logarithmically with frequency.
"""

import cmath
import math

from cemit import (c_float, c_string, f32, float_table, key_literal, key_value, latin1,
                   literal_value, properties_table, property_definition, record, split_list,
                   symbol)

MU = '\u00b5'

# EIA size: total ESL in henries, electrode-resistance factor (0402 = 1).
PACKAGES = {
    '008004': (0.12e-9, 2.5),
    '01005': (0.18e-9, 1.8),
    '0201': (0.28e-9, 1.3),
    '0402': (0.38e-9, 1.0),
    '0603': (0.50e-9, 0.8),
}

F_SKIN = 2e9
SKIN_CORNERS = (1e9, 4e9, 16e9)
TAU_MAX = 1e-3
TAU_MIN = 1e-10
F_TEST_HK = 1e3
HK_MAX_DIELECTRIC = 8
# Loss grows with the layer count that the lower rated voltages allow.
HK_VOLTAGE_LOSS = {'25V': 1.0, '16V': 1.1, '10V': 1.2, '6.3V': 1.35}


# --- physical model -----------------------------------------------------------

def skin_sections(rs):
    out = []
    for f in SKIN_CORNERS:
        r = rs * 0.5 * math.sqrt(f / F_SKIN)
        out.append((0.0, r, r / (2 * math.pi * f)))
    return out


def dielectric_sections(c0, tan_delta, n, tau_max=TAU_MAX, tau_min=TAU_MIN):
    ratio = (tau_max / tau_min) ** (1.0 / (n - 1))
    cs = math.pi * c0 / (2 * tan_delta * math.log(ratio))
    return [(cs, tau_max / ratio ** k / cs, 0.0) for k in range(n)]


def section_impedance(cell, w):
    c, r, l = cell
    y = 0j
    if c > 0:
        y += 1j * w * c
    if r > 0:
        y += 1 / r
    if l > 0:
        y += 1 / (1j * w * l)
    return 1 / y


def row_impedance(row, f):
    """Two-terminal impedance of a row (list of cells without terminator)."""
    w = 2 * math.pi * f
    (_, c0, rins), (_, rs, ls) = row[0], row[1]
    z = 1 / (1 / rins + 1j * w * c0) + rs + 1j * w * ls
    for cell in row[2:]:
        z += section_impedance(cell, w)
    return z


def tc_row(c, package):
    esl, rfac = PACKAGES[package]
    rs = max(0.75 * rfac * (c / 1e-13) ** -0.3, 0.02)
    skin = skin_sections(rs)
    ls = esl - sum(s[2] for s in skin)
    return [(c, c, 1e10), (0.0, rs, ls)] + skin


def hk_tan_delta(c, voltage):
    base = min(max(0.01 + 0.006 * math.log10(c / 1e-9), 0.008), 0.04)
    return base * HK_VOLTAGE_LOSS[voltage]


def hk_row(c, package, voltage, width):
    esl, rfac = PACKAGES[package]
    rs = max(0.2 * rfac * (c / 1e-9) ** -0.45, 0.004)
    skin = skin_sections(rs)
    ls = esl - sum(s[2] for s in skin)
    n = min(HK_MAX_DIELECTRIC, width - 2 - len(skin))
    c0 = c
    diel = dielectric_sections(c0, hk_tan_delta(c, voltage), n)
    rins = min(1e10, 50.0 / c)
    for _ in range(3):
        row = [(c, c0, rins), (0.0, rs, ls)] + diel + skin
        z = row_impedance(row, F_TEST_HK)
        ceff = -1 / (2 * math.pi * F_TEST_HK * z.imag)
        s = c / ceff
        c0 *= s
        diel = [(cs * s, r / s, 0.0) for cs, r, _ in diel]
    return [(c, c0, rins), (0.0, rs, ls)] + diel + skin


# --- reference rows: fixed values, written exactly, not derived from the model --

def reference_hk_mlcc01_1nF():
    head = [('1e-9', '9.84e-10', '1e10'), ('0', '0.162', '1.47e-10'),
            ('1.23e-7', '22400', '0'), ('4.81e-7', '1620', '0')]
    tail = [('2.68e-10', '0.278', '5.25e-11'), ('1.9e-12', '22.1', '1.74e-10')]
    middle = dielectric_sections(0.984e-9, 0.003, 6, 2.2e-4, 1e-9)
    cells = ([tuple(literal_value(v) for v in cell) for cell in head] +
             [tuple(c_float(v) for v in cell) for cell in middle] +
             [tuple(literal_value(v) for v in cell) for cell in tail])
    values = ([tuple(float(v) for v in cell) for cell in head] + middle +
              [tuple(float(v) for v in cell) for cell in tail])
    return cells, values


def reference_tc_mlcc03_0p1pF():
    cells = [('1e-13', '1e-13', '1e10'), ('0', '0.977', '2.74e-10'),
             ('2.52e-11', '0.631', '1.15e-12')]
    return ([tuple(literal_value(v) for v in c) for c in cells],
            [tuple(float(v) for v in c) for c in cells])


# --- member data ---------------------------------------------------------------

MODE = (b'mode', b'error', 0, b'behaviour for not existing capacitance values [error, nearest]')


def package_entry(name):
    return (b'Package', name.encode(), 0, b'footprint for PCB layouter')


def capacitor_symbol(id_line, text):
    return symbol([id_line, '.PortSym -30 0 1 0', '.PortSym 30 0 2 180',
                   'Line 1 -11 0 22 #000080 4 1', 'Line 9 -11 0 22 #000080 4 1',
                   'Line -30 0 31 0 #000080 2 1', 'Line 9 0 21 0 #000080 2 1',
                   'Text -30 -19 12 #000000 0 ' + text])


HK_MEMBERS = [
    dict(file='mlcc01', name='GRM155_cap',
         description='Murata MLCC (GRM 155, size 0402, 6.3V/10V/16V/25V, high dielectric constant)',
         nodes=21, wmax=15, default='100 nF', package='SMD0402', size='0402',
         max_default='16V', unit='nF',
         lists={
             '6.3V': '22 nF,47 nF,100 nF,150 nF,220 nF,330 nF,470 nF,680 nF,820 nF,1 µF,2.2 µF',
             '10V': '33 nF,39 nF,47 nF,68 nF,100 nF,120 nF,150 nF,180 nF,220 nF,330 nF,470 nF,680 nF,1 µF,2.2 µF',
             '16V': '1.0 nF,4.7 nF,10 nF,15 nF,18 nF,22 nF,33 nF,47 nF,56 nF,68 nF,82 nF,100 nF,150 nF,220 nF,470 nF,1 µF,2.2 µF',
             '25V': '1.0 nF,2.2 nF,4.7 nF,5.6 nF,6.8 nF,8.2 nF,10 nF,12 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,100 nF,220 nF,470 nF,1 µF,2.2 µF',
         },
         tables=[('25V', 19, 15), ('16V', 17, 14), ('10V', 14, 14), ('6.3V', 11, 14)]),
    dict(file='mlcc02', name='GRM033_cap',
         description='Murata MLCC (GRM 033, size 0201, 6.3V/10V/16V/25V, high dielectric constant)',
         nodes=20, wmax=14, default='10 nF', package='SMD0201', size='0201',
         max_default='16V', unit='pF',
         lists={
             '6.3V': '1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,100 nF,220 nF,470 nF',
             '10V': '1.2 nF,1.5 nF,1.8 nF,2.2 nF,2.7 nF,3.3 nF,4.7 nF,5.6 nF,6.8 nF,8.2 nF,10 nF,12 nF,15 nF,18 nF,22 nF,27 nF,33 nF,39 nF,47 nF,100 nF,220 nF,2.2 µF',
             '16V': '100 pF,150 pF,220 pF,270 pF,330 pF,470 pF,680 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,2.7 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,15 nF,22 nF,27 nF,33 nF,47 nF,68 nF,82 nF,100 nF,220 nF',
             '25V': '100 pF,120 pF,150 pF,220 pF,330 pF,470 pF,680 pF,820 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,100 nF,220 nF',
         },
         tables=[('25V', 18, 14), ('16V', 25, 14), ('10V', 22, 14), ('6.3V', 15, 14)]),
    dict(file='mlcc07', name='GRM011_cap',
         description='Murata MLCC (GRM 011, size 008004, 6.3V/10V, high dielectric constant)',
         nodes=19, wmax=14, default='470 pF', package='SMD008004', size='008004',
         max_default='10V', unit='pF',
         lists={
             '6.3V': '1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,22 nF,47 nF,100 nF',
             '10V': '100 pF,150 pF,220 pF,330 pF,470 pF,680 pF',
         },
         tables=[('10V', 6, 12), ('6.3V', 10, 14)]),
    dict(file='mlcc09', name='GRM022_cap',
         description='Murata MLCC (GRM 022, size 01005, 6.3V/10V/16V, high dielectric constant)',
         nodes=20, wmax=15, default='1 nF', package='SMD01005', size='01005',
         max_default='10V', unit='pF',
         lists={
             '6.3V': '680 pF,1 nF,1.5 nF,1.8 nF,2.2 nF,3.3 nF,3.9 nF,4.7 nF,6.8 nF,8.2 nF,10 nF,22 nF,100 nF,220 nF',
             '10V': '68 pF,100 pF,150 pF,220 pF,330 pF,470 pF,680 pF,820 pF,1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,5.6 nF,6.8 nF,10 nF,100 nF',
             '16V': '680 pF,1 nF,1.5 nF,2.2 nF,3.3 nF,4.7 nF,6.8 nF,10 nF,100 nF',
         },
         tables=[('16V', 9, 15), ('10V', 17, 13), ('6.3V', 14, 13)]),
]

VOLTAGE_ORDER = ['6.3V', '10V', '16V', '25V']

TC_UPPER = {
    'mlcc03': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF,270 pF,330 pF,390 pF,470 pF,560 pF,680 pF,820 pF,1 nF',
    'mlcc04': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF',
    'mlcc05': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF',
    'mlcc06': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,110 pF,120 pF,150 pF,180 pF,220 pF',
    'mlcc08': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF,270 pF,330 pF,360 pF,390 pF,430 pF,470 pF,510 pF,560 pF,680 pF,750 pF,820 pF,1.0 nF, 1.2 nF, 1.5 nF, 1.8 nF, 2.2 nF, 2.7 nF, 3.3 nF, 3.9 nF, 4.7 nF, 5.6 nF, 6.8 nF, 8.2 nF, 10 nF',
    'mlcc10': '10 pF,11 pF,12 pF,13 pF,15 pF,16 pF,18 pF,20 pF,22 pF,24 pF,27 pF,30 pF,33 pF,36 pF,39 pF,43 pF,47 pF,51 pF,56 pF,62 pF,68 pF,75 pF,82 pF,91 pF,100 pF,120 pF,150 pF,180 pF,220 pF',
    'mlcc11': '10 pF,12 pF,15 pF,18 pF,22 pF,27 pF,33 pF,39 pF,47 pF,56 pF,68 pF,82 pF,100 pF,120 pF,150 pF,180 pF,200 pF,220 pF,270 pF,300 pF,330 pF,390 pF,470 pF,560 pF,680 pF,820 pF,1.0 nF, 1.2 nF, 1.5 nF, 1.8 nF, 2.0 nF, 2.2 nF, 2.7 nF, 3.0 nF, 3.3 nF, 3.9 nF, 4.7 nF, 5.6 nF, 6.8 nF, 8.2 nF, 10 nF, 12 nF, 15 nF, 18 nF, 22 nF, 33 nF',
    'mlcc12': '10 pF,11 pF,12 pF,13 pF,14 pF,15 pF,16 pF,17 pF,18 pF,19 pF,20 pF,21 pF,22 pF',
}

# lookup: 'direct' (0.1 pF index, binary search from binary_first on),
# 'binary' (whole table), 'direct2' (0.1 pF and 1 pF indices).
TC_MEMBERS = [
    dict(file='mlcc03', name='GRM033_cap',
         description='Murata MLCC (GRM 0333, size 0201, 50V, temperature compensating)',
         nodes=16, wmax=9, default='33 pF', package='SMD0201', size='0201', rows=136,
         first=1, lookup='direct', binary_first=99, text='GRM'),
    dict(file='mlcc04', name='GJM033_cap', description='Murata MLCC (GJM 0335, size 0201, 25V)',
         nodes=20, wmax=11, default='10 pF', package='SMD0201', size='0201', rows=111,
         first=2, lookup='binary', binary_first=0, text='GJM'),
    dict(file='mlcc05', name='GJM155_cap', description='Murata MLCC (GJM 1555, size 0402, 50V)',
         nodes=12, wmax=7, default='10 pF', package='SMD0402', size='0402', rows=120,
         first=1, lookup='binary', binary_first=0, text='GJM'),
    dict(file='mlcc06', name='GRM022_cap',
         description='Murata MLCC (GRM 0224, size 01005, 16V/25V, temperature compensating)',
         nodes=18, wmax=10, default='33 pF', package='SMD01005', size='01005', rows=128,
         first=2, lookup='direct', binary_first=98, text='GRM'),
    dict(file='mlcc08', name='GRM155_cap',
         description='Murata MLCC (GRM 1555, size 0402, 50V, temperature compensating)',
         nodes=20, wmax=11, default='33 pF', package='SMD0402', size='0402', rows=152,
         first=1, lookup='direct', binary_first=99, text='GRM'),
    dict(file='mlcc10', name='GRM011_cap',
         description='Murata MLCC (GRM 0115, size 008004, 16V/25V, temperature compensating)',
         nodes=14, wmax=8, default='33 pF', package='SMD008004', size='008004', rows=127,
         first=2, lookup='direct', binary_first=98, text='GRM'),
    dict(file='mlcc11', name='GRM188_cap',
         description='Murata MLCC (GRM 1884, size 0603, 50V, temperature compensating)',
         nodes=18, wmax=10, default='33 pF', package='SMD0603', size='0603', rows=141,
         first=5, lookup='direct', binary_first=95, text='GRM'),
    dict(file='mlcc12', name='GJM022_cap', description='Murata MLCC (GJM 0225, size 01005, 25V)',
         nodes=18, wmax=10, default='10 pF', package='SMD01005', size='01005', rows=111,
         first=2, lookup='direct2', binary_first=0, text='GJM'),
]


def tc_value_texts(member):
    """Catalogue texts of a TC member in table order."""
    below = []
    for n in range(member['first'], 100):
        if member['file'] == 'mlcc05' and n % 10 == 0:
            below.append('%d pF' % (n // 10))
        else:
            below.append('%d.%d pF' % (n // 10, n % 10))
        if member['file'] == 'mlcc05' and n in (1, 2, 7):
            # the extra values 0.15, 0.24, 0.27 and 0.75 pF
            below.extend({1: ['0.15 pF'], 2: ['0.24 pF', '0.27 pF'], 7: ['0.75 pF']}[n])
    return below


# --- emission ------------------------------------------------------------------

HEAD = ("This capacitance value doesn't exist. Nearest value is %1.{p}f {u}.\n"
        "    Possible values in {u}: %1.{p}f")

PREAMBLE = '''// Generated by tools/plugingen from the {series} series model; do not edit.
// Regenerate with: python3 tools/plugingen/plugingen.py
#include <limits>

#include "capacitorladder.h"
#include "plugin.h"

namespace {{
'''

CALLS = '''
void calcModel(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double)
{
    plugin::capacitorLadderCalcModel(member, component, nodes, properties, state, netlist);
}

void calcNoise(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double)
{
    plugin::capacitorLadderCalcNoise(member, component, nodes, properties, state, netlist);
}

} // namespace

'''


def check_row(values, wmax, nodes, width):
    n_nodes = 2 + nodes
    inductive = sum(1 for c in values[2:] if c[2] > 0)
    assert inductive <= n_nodes - wmax - 2, 'too many inductive sections'
    assert len(values) <= width
    assert len(values) >= 3, 'a row needs one section'
    z = row_impedance(values, 1e3)
    assert z.imag < 0


def row_cells(values, width, key_text):
    """Literals of a generated row; the key (and TC C0) exactly the catalogue value."""
    key = key_literal(key_text)
    cells = [(key, c_float(values[0][1]), c_float(values[0][2]))]
    cells += [tuple(c_float(v) for v in cell) for cell in values[1:]]
    if len(cells) < width:
        cells.append(('-1.0f', '0.0f', '0.0f'))
    return cells


def message_format(unit, decimals, small, large, threshold):
    head = HEAD.format(p=decimals, u=unit)
    scale = '1e9' if unit == 'nF' else '1e12'
    return '{%s, 1, %s, %s, %s, %s}' % (c_string(head), scale, c_string(small), c_string(large),
                                        threshold)


def hk_unit(m):
    lists = {v: latin1(t) for v, t in m['lists'].items()}
    voltages = [v for v in VOLTAGE_ORDER if v in lists]
    out = [PREAMBLE.format(series=m['name'])]
    table_vars = []
    for voltage, rows, width in m['tables']:
        texts = split_list(lists[voltage])
        assert len(texts) == rows, (m['file'], voltage)
        keys = [key_value(t) for t in texts]
        assert keys == sorted(keys)
        cells = []
        for text, c in zip(texts, keys):
            if m['file'] == 'mlcc01' and voltage == '25V' and c == 1e-9:
                row, values = reference_hk_mlcc01_1nF()
                if len(row) < width:
                    row.append(('-1.0f', '0.0f', '0.0f'))
            else:
                values = hk_row(c, m['size'], voltage, width)
                row = row_cells(values, width, text.decode('latin-1'))
            check_row(values, m['wmax'], m['nodes'], width)
            cells.append(row)
        var = 'table' + voltage.replace('.', '_')
        out.append(float_table(var, cells, width))
        table_vars.append((var, rows, width, voltage))
    out.append('\nconst plugin::CapacitorLadderTable tables[] = {')
    for var, rows, width, voltage in table_vars:
        out.append('    {&%s[0][0][0], %d, %d, %s},' % (var, rows, width, c_string(voltage)))
    out.append('};')
    decimals = 1 if m['unit'] == 'nF' else 0
    fmt = ', %%1.%df' % decimals
    msg = message_format(m['unit'], decimals, fmt, fmt, 'std::numeric_limits<float>::infinity()')
    out.append('''
const plugin::CapacitorLadderMember member = {
    tables, %d, 1, 2, %d, %d, plugin::CapacitorLadderLookup::Binary, 0.0, 0,
    %s};
''' % (len(table_vars), m['wmax'], 2 + m['nodes'], msg))
    out.append(properties_table('properties', [
        (b'C', m['default'].encode(), 1, b'capacitance'),
        (b'max', m['max_default'].encode(), 1,
         b'rated voltage [' + ', '.join(voltages).encode() + b']'),
        MODE, package_entry(m['package'])]))
    out.append(CALLS)
    symbols = [capacitor_symbol(b'.ID -20 14 C ' + property_definition(
        1, b'C', m['default'].encode(), b'capacitance', lists[v]), 'GRM') for v in voltages]
    out.append(record(m['name'], m['description'], 2, m['nodes'], 'properties', 4,
                      'sizeof(plugin::CapacitorLadderState)', 1, symbols))
    return '\n'.join(out)


def tc_unit(m):
    texts = [latin1(t) for t in tc_value_texts(m)]
    upper = latin1(TC_UPPER[m['file']])
    all_texts = texts + split_list(upper)
    assert len(all_texts) == m['rows'], (m['file'], len(all_texts))
    width = m['wmax']
    out = [PREAMBLE.format(series=m['name'])]
    cells = []
    keys = [key_value(t) for t in all_texts]
    assert keys == sorted(keys)
    for text, c in zip(all_texts, keys):
        if m['file'] == 'mlcc03' and c == 1e-13:
            row, values = reference_tc_mlcc03_0p1pF()
            row.append(('-1.0f', '0.0f', '0.0f'))
        else:
            values = tc_row(c, m['size'])
            row = row_cells(values, width, text.decode('latin-1'))
            row[0] = (row[0][0], row[0][0], row[0][2])  # C0 is the catalogue value
        check_row(values, m['wmax'], m['nodes'], width)
        cells.append(row)
    out.append(float_table('table', cells, width))
    out.append('\nconst plugin::CapacitorLadderTable tables[] = {{&table[0][0][0], %d, %d, nullptr}};'
               % (m['rows'], width))
    lookup = {'direct': 'DirectThenBinary', 'binary': 'Binary', 'direct2': 'DirectBoth'}[m['lookup']]
    first_step = m['first'] - 0.5  # 10 * Cfirst / 1 pF - 0.5
    if m['file'] == 'mlcc05':
        msg = message_format('pF', 1, ', %.2g', ', %.2g', '9.95f')
    else:
        msg = message_format('pF', 1, ', %1.1f', ', %1.0f', '9.95f')
    out.append('''
const plugin::CapacitorLadderMember member = {
    tables, 1, -1, 1, %d, %d, plugin::CapacitorLadderLookup::%s, %s, %d,
    %s};
''' % (m['wmax'], 2 + m['nodes'], lookup, repr(first_step), m['binary_first'], msg))
    out.append(properties_table('properties', [
        (b'C', m['default'].encode(), 1, b'capacitance{' + b','.join(texts) + b',' + upper + b'}'),
        MODE, package_entry(m['package'])]))
    out.append(CALLS)
    symbols = [capacitor_symbol('.ID -20 14 C', m['text'])]
    out.append(record(m['name'], m['description'], 2, m['nodes'], 'properties', 3,
                      'sizeof(intptr_t)', -1, symbols))
    return '\n'.join(out)


def units():
    for m in HK_MEMBERS:
        yield m['file'], hk_unit(m)
    for m in TC_MEMBERS:
        yield m['file'], tc_unit(m)


def stored_row(m, voltage, c):
    """The row as the unit stores it: float cells, up to the terminator."""
    if m['file'] == 'mlcc01' and voltage == '25V' and c == 1e-9:
        cells, _ = reference_hk_mlcc01_1nF()
    elif m['file'] == 'mlcc03' and c == 1e-13:
        cells, _ = reference_tc_mlcc03_0p1pF()
    elif voltage:
        width = dict((v, w) for v, _, w in m['tables'])[voltage]
        cells = row_cells(hk_row(c, m['size'], voltage, width), width, '%r F' % c)
    else:
        cells = row_cells(tc_row(c, m['size']), m['wmax'], '%r F' % c)
    row = []
    for cell in cells:
        values = tuple(f32(float(v.rstrip('f'))) for v in cell)
        if values[0] < 0:
            break
        row.append(values)
    return row


def series_resonance(row, f=1e5, stop=1e11):
    """Self-resonance: the lowest frequency where the reactance turns from
    capacitive to inductive (found by bisection); ESR is the resistance there."""
    while f < stop and row_impedance(row, f * 1.01).imag < 0:
        f *= 1.01
    lo, hi = f, f * 1.01
    for _ in range(60):
        mid = math.sqrt(lo * hi)
        if row_impedance(row, mid).imag < 0:
            lo = mid
        else:
            hi = mid
    return hi, row_impedance(row, hi).real


def report():
    """Self-resonance and ESR there for a few parts (printed by --report),
    from the rows as the units store them."""
    lines = []
    probes = [(HK_MEMBERS[0], '25V', 1e-9), (HK_MEMBERS[0], '16V', 100e-9),
              (HK_MEMBERS[0], '6.3V', 1e-6), (TC_MEMBERS[0], None, 1e-12),
              (TC_MEMBERS[0], None, 100e-12), (TC_MEMBERS[6], None, 33e-12)]
    for m, voltage, c in probes:
        srf, esr = series_resonance(stored_row(m, voltage, c))
        lines.append('%s %-5s C=%-8g SRF=%.4g Hz  ESR=%.4g Ohm' % (m['file'], voltage or '', c, srf, esr))
    return lines
