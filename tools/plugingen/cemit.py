"""C++ text helpers shared by the plug-in family generators."""

import math
import struct


def c_string(text):
    """C string literal of an 8-bit text (str in Latin-1 or bytes).

    Bytes outside printable ASCII become three-digit octal escapes, which
    cannot swallow a following character the way hex escapes do.
    """
    data = text.encode('latin-1') if isinstance(text, str) else bytes(text)
    out = []
    for b in data:
        ch = chr(b)
        if ch == '"' or ch == '\\':
            out.append('\\' + ch)
        elif ch == '\n':
            out.append('\\n')
        elif 0x20 <= b < 0x7f:
            out.append(ch)
        else:
            out.append('\\%03o' % b)
    return '"' + ''.join(out) + '"'


def utf8(text):
    """Bytes of a text stored as UTF-8 (for the two-byte micro and degree signs)."""
    return text.encode('utf-8')


def latin1(text):
    """Bytes of a text stored as single 8-bit characters (micro sign = B5)."""
    return text.encode('latin-1')


def f32(x):
    """Value as the float the table will hold."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def c_float(x, digits=4):
    """Float literal rounded to `digits` significant digits (fitted values)."""
    if x == 0:
        return '0.0f'
    s = '%.*g' % (digits, x)
    if 'e' not in s and '.' not in s:
        s += '.0'
    return s + 'f'


def c_double(x, digits=6):
    if x == 0:
        return '0.0'
    s = '%.*g' % (digits, x)
    if 'e' not in s and '.' not in s:
        s += '.0'
    return s


def literal_value(x_text):
    """Float literal written exactly as given (keys and fixed reference values)."""
    s = x_text.strip()
    if 'e' not in s and '.' not in s:
        s += '.0'
    return s + 'f'


def symbol(lines):
    """Symbol text: lines joined by line feeds, ending in one."""
    return b''.join((l if isinstance(l, bytes) else l.encode('latin-1')) + b'\n' for l in lines)


def property_definition(display, name, default, description, values):
    """The quoted property definition of a .ID line (bytes)."""
    return (b'"%d=' % display + name + b'=' + default + b'=' + description +
            b'{' + values + b'}"')


def parse_value(text):
    """Number of a catalogue text such as "2.2 nF", "1 \\xb5F", "470nH" (SI)."""
    t = text.decode('utf-8', 'replace') if isinstance(text, bytes) else text
    t = t.replace('\u00b5', 'u').replace('\ufffd', 'u').strip()
    i = 0
    while i < len(t) and (t[i].isdigit() or t[i] in '.+-eE'):
        i += 1
    number, rest = t[:i], t[i:].strip()
    scale = {'f': 'e-15', 'p': 'e-12', 'n': 'e-9', 'u': 'e-6', 'm': 'e-3'}
    exp = scale.get(rest[:1], '') if len(rest) > 1 else ''
    return number, exp


def key_literal(text):
    """Exact float literal of a catalogue value ("2.2 nF" -> "2.2e-9f")."""
    number, exp = parse_value(text)
    return literal_value(number + exp)


def key_value(text):
    number, exp = parse_value(text)
    return float(number + exp)


def split_list(values):
    """Entries of a brace list (bytes), blanks around the commas removed."""
    return [v.strip() for v in values.split(b',')]


def properties_table(var, entries):
    """entries: (name, default, display, description) as bytes."""
    out = ['const PropertyEntry %s[] = {' % var]
    for name, default, display, description in entries:
        out.append('    {%s, %s, %d,\n     %s},' % (c_string(name), c_string(default), display,
                                                   c_string(description)))
    out.append('};')
    return '\n'.join(out)


def record(name, description, ports, nodes, properties_var, property_count, state_size,
           variant, symbols, calc_model='calcModel', calc_noise='calcNoise'):
    """The exported compInfo record with its symbol texts behind field 19."""
    sym = ',\n'.join('    ' + c_string(s) for s in symbols)
    return '''extern "C" PLUGIN_EXPORT const CompInfoRecord<%d> compInfo = {
    {COMPINFO_VERSION, %s,
     %s,
     %d, %d, 0, %d, %s, %s, 0, 0, %d, compInfo.symbolTexts, %s, %s,
     {nullptr, nullptr, nullptr, nullptr, nullptr}},
    {
%s,
    },
};
''' % (len(symbols), c_string(name), c_string(description), ports, nodes, property_count,
       properties_var, state_size, variant, calc_model, calc_noise, sym)


def float_table(var, rows, width):
    """float var[rows][width][3]; rows: lists of cells (a, b, c) already as literals."""
    out = ['const float %s[%d][%d][3] = {' % (var, len(rows), width)]
    for row in rows:
        cells = list(row) + [('0.0f', '0.0f', '0.0f')] * (width - len(row))
        out.append('    {' + ', '.join('{%s, %s, %s}' % c for c in cells) + '},')
    out.append('};')
    return '\n'.join(out)
