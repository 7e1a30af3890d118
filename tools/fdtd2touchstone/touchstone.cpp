/*
 * Turns the variables of a dataset into S-parameters and writes them as Touchstone 1.1, Touchstone
 * 2.0 or CSV text. Extraction comes first: it checks that every list has one value per frequency,
 * and the writers index by frequency without checking again. From then on an empty matrix means
 * that just the port 1 column is usable, and the note and writer functions branch on it. The 1.1
 * and CSV paths bring a complete matrix to one common reference resistance, while the 2.0 path
 * passes the stored matrix and the port resistances on as they are.
 */
#include "touchstone.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// The writer puts the character 48 + j into the second place and 48 + k
// into the third.
std::string entryName(std::size_t row, std::size_t column)
{
    // The name is three characters for any port, so ports above 9 get the characters after '9':
    // entryName(2, 1) is "S21", entryName(10, 1) is "S:1". Decimal text such as "S101" would not
    // match the stored names.
    return std::string{'S', char(48 + row), char(48 + column)};
}

std::string number(double v)
{
    // The longest result of %.12g has a sign, 12 digits, a point and an exponent such as e-308, 19
    // characters in all, so 32 bytes are enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

bool sameImpedances(const std::vector<double>& z)
{
    // An empty list counts as equal, since the loop then does not run and z[0] is not read. The
    // comparison is exact: 50 and 50.0000001 are different impedances and lead to a
    // renormalisation.
    for (double v : z)
        if (v != z[0])
            return false;
    return true;
}

// The matrix as written: renormalised to port 1 when the ports differ.
SMatrix written(const SParameters& sp, std::size_t k)
{
    if (sp.impedance.empty() || sameImpedances(sp.impedance))
        return sp.matrix[k];
    // Every port gets port 1's resistance as its target: impedances 50, 75 give the targets 50,
    // 50. The result is empty when renormalise() meets a singular matrix, so callers must test for
    // that before indexing.
    const std::vector<double> to(sp.impedance.size(), touchstoneReference(sp));
    return renormalise(sp.matrix[k], sp.impedance, to);
}

// Column-major names and values: S11 S21 ... SP1, S12 ... of the matrix, or
// the port-1 column alone.
struct Columns {
    std::vector<std::string> names;
    std::vector<std::vector<std::complex<double>>> values; // [column][frequency]
};

Columns columnsOf(const SParameters& sp)
{
    Columns c;
    if (sp.matrix.empty()) {
        for (std::size_t i = 0; i < sp.s.size(); ++i) {
            c.names.push_back(entryName(i + 1, 1));
            c.values.push_back(sp.s[i]);
        }
        return c;
    }
    const std::size_t P = sp.s.size();
    // All names and empty value lists are set up first, in the order that the index col * P + row
    // below relies on. With P = 2 the list is S11, S21, S12, S22, and S12 sits at 1 * 2 + 0 = 2.
    for (std::size_t col = 0; col < P; ++col)
        for (std::size_t row = 0; row < P; ++row) {
            c.names.push_back(entryName(row + 1, col + 1));
            c.values.emplace_back();
        }
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        const SMatrix m = written(sp, k);
        for (std::size_t col = 0; col < P; ++col)
            for (std::size_t row = 0; row < P; ++row) {
                // A frequency whose renormalisation failed still adds one NaN per column, so that
                // each column stays as long as the frequency list.
                const std::complex<double> nan(NAN, NAN);
                c.values[col * P + row].push_back(m.empty() ? nan : m[row][col]);
            }
    }
    return c;
}

// Solves for the inverse of m by Gauss-Jordan elimination with partial
// pivoting; false when m is singular.
bool invert(SMatrix m, SMatrix& inverse)
{
    // m is passed by value because the elimination reduces it to the identity while the same row
    // operations turn the identity into the inverse. When the result is false, inverse holds a
    // half-finished state and must not be used.
    const std::size_t n = m.size();
    inverse.assign(n, std::vector<std::complex<double>>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        inverse[i][i] = 1.0;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        // Written as a negated "greater than" so that a NaN pivot also ends the elimination; "<=
        // 1e-300" would let it through.
        if (!(std::abs(m[pivot][col]) > 1e-300))
            return false;
        std::swap(m[col], m[pivot]);
        std::swap(inverse[col], inverse[pivot]);
        // The pivot has to be copied: the loop overwrites m[col][col] with 1 when c reaches col,
        // and later elements would then be divided by 1.
        const std::complex<double> p = m[col][col];
        for (std::size_t c = 0; c < n; ++c) {
            m[col][c] /= p;
            inverse[col][c] /= p;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            // Copied for the same reason as the pivot: m[r][col] becomes 0 within the loop, while
            // the factor is still needed for the rest of the row.
            const std::complex<double> f = m[r][col];
            for (std::size_t c = 0; c < n; ++c) {
                m[r][c] -= f * m[col][c];
                inverse[r][c] -= f * inverse[col][c];
            }
        }
    }
    return true;
}

} // namespace

std::string extractSParameters(const Dataset& d, SParameters& out)
{
    const DatasetVariable* f = d.find("frequency");
    if (!f || !f->real)
        return "dataset has no frequency variable";
    // Everything is collected in a local object and moved to out at the very end, so out keeps its
    // old content on every error return.
    SParameters sp;
    for (const auto& v : f->values)
        sp.frequency.push_back(v.real());
    // The port count is found by probing S11, S21, ... until a name is absent; with S11, S21 and
    // S41 stored, the result is two ports. The bound keeps 48 + port within one byte, as
    // entryName() needs.
    for (std::size_t port = 1; port + 48 < 256; ++port) {
        const DatasetVariable* s = d.find(entryName(port, 1));
        if (!s)
            break;
        if (s->real || s->values.size() != sp.frequency.size())
            return "variable " + s->name + " does not match the frequency list";
        sp.s.push_back(s->values);
    }
    if (sp.s.empty())
        return "dataset has no S-parameters";

    const std::size_t P = sp.s.size();
    const std::size_t F = sp.frequency.size();
    for (std::size_t port = 1; port <= P; ++port) {
        const DatasetVariable* z0 = d.find("Z0_" + std::to_string(port));
        const DatasetVariable* gamma = d.find("gamma_" + std::to_string(port));
        // A port without either variable is simply not a line port. One of the two without the
        // other is an error, caught by the next test.
        if (!z0 && !gamma)
            continue;
        if (!z0 || !gamma || z0->real || gamma->real || z0->values.size() != F || gamma->values.size() != F)
            return "variables Z0_" + std::to_string(port) + " and gamma_" + std::to_string(port) +
                   " do not match the frequency list";
        sp.lines.push_back({port, z0->values, gamma->values});
    }
    if (const DatasetVariable* z = d.find("port_impedance")) {
        if (!z->real || z->values.size() != P)
            return "variable port_impedance does not match the port count";
        for (const auto& v : z->values) {
            // The negated comparison rejects NaN along with zero and negative values.
            // renormalise() depends on this, as it divides by sums of resistances and takes the
            // root of their product.
            if (!(v.real() > 0.0) || !std::isfinite(v.real()))
                return "variable port_impedance holds a resistance that is not positive";
            sp.impedance.push_back(v.real());
        }
    }

    // The other columns, if the run excited every port.
    std::vector<const DatasetVariable*> entries(P * P, nullptr);
    // An absent entry is no error: its name is recorded, the break leaves the inner loop and the
    // condition here ends the outer one. Column 1 was found above, so with two ports the first
    // name that can be missing is S12.
    for (std::size_t col = 0; col < P && sp.missing.empty(); ++col)
        for (std::size_t row = 0; row < P; ++row) {
            const std::string name = entryName(row + 1, col + 1);
            const DatasetVariable* s = d.find(name);
            if (!s) {
                sp.missing = name;
                break;
            }
            if (s->real || s->values.size() != F)
                return "variable " + name + " does not match the frequency list";
            entries[col * P + row] = s;
        }
    // One port alone is its own complete column; only a run that stored the
    // port impedances tells more than today's one-port file.
    if (sp.missing.empty() && (P > 1 || !sp.impedance.empty())) {
        // The layout changes here from one list per entry over frequency to one matrix per
        // frequency, indexed [row][column].
        sp.matrix.assign(F, SMatrix(P, std::vector<std::complex<double>>(P)));
        for (std::size_t k = 0; k < F; ++k)
            for (std::size_t col = 0; col < P; ++col)
                for (std::size_t row = 0; row < P; ++row)
                    sp.matrix[k][row][col] = entries[col * P + row]->values[k];
    }
    out = std::move(sp);
    return {};
}

double touchstoneReference(const SParameters& sp)
{
    return sp.impedance.empty() ? 50.0 : sp.impedance[0];
}

std::string touchstoneNote(const SParameters& sp, bool version2)
{
    // With a single port nothing is missing from the file, so there is nothing to report; from two
    // ports on, the absent columns are worth a note.
    if (sp.matrix.empty()) {
        if (sp.s.size() < 2)
            return {};
        return "NOTE: the dataset holds only the column of port 1 (" + sp.missing +
               " is missing); writing S11 ... S" + std::to_string(sp.s.size()) +
               "1 as before, not a complete .s" + std::to_string(sp.s.size()) +
               "p. Run fdtdsim with -a to excite every port.";
    }
    if (sp.impedance.empty())
        return "NOTE: the dataset stores no port impedances; the reference is taken as 50 ohms.";
    // Version 2 output keeps each port's own reference, so different impedances need no note
    // there.
    if (version2 || sameImpedances(sp.impedance))
        return {};
    std::string list;
    for (double z : sp.impedance)
        list += (list.empty() ? "" : ", ") + number(z);
    return "NOTE: the ports have different impedances (" + list +
           " ohms); the S-matrix is renormalised to port 1's " + number(touchstoneReference(sp)) + " ohms.";
}

// Example: a lossless through, S11 = S22 = 0 and S21 = S12 = 1, taken from 50, 75 to 50, 50 ohms
// has g = 0, -0.2 and dd = 1, 1.0206. The result is S11 = -0.2, S22 = 0.2 and S12 = S21 = 0.98,
// still symmetric and lossless.
SMatrix renormalise(const SMatrix& s, const std::vector<double>& from, const std::vector<double>& to)
{
    const std::size_t n = s.size();
    std::vector<double> g(n), dd(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A port whose resistance does not change gets g = 0 and dd = 1. Both lists need one
        // positive entry per row of s.
        g[i] = (to[i] - from[i]) / (to[i] + from[i]);
        dd[i] = (from[i] + to[i]) / (2.0 * std::sqrt(from[i] * to[i]));
    }
    SMatrix m(n, std::vector<std::complex<double>>(n));
    // g[r] scales whole rows because G stands to the left of S in I - G S; using g[c] would
    // compute I - S G instead.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            m[r][c] = (r == c ? 1.0 : 0.0) - g[r] * s[r][c];
    SMatrix inverse;
    if (!invert(m, inverse))
        return {};
    SMatrix out(n, std::vector<std::complex<double>>(n, 0.0));
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c) {
            std::complex<double> sum = 0.0;
            for (std::size_t k = 0; k < n; ++k)
                sum += (s[r][k] - (r == k ? g[r] : 0.0)) * inverse[k][c];
            // The factors cancel on the diagonal, so dd affects transmission between ports and not
            // reflection. Without it the through in the example above would come out as 1 and 0.96
            // instead of 0.98 both ways.
            out[r][c] = dd[r] * sum / dd[c];
        }
    return out;
}

std::size_t touchstonePortsOfName(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // A slash after the last dot means the dot belongs to a directory, as in "run.s2p/out". The
    // length test asks for at least three characters after the dot: the s, one digit and the p.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos || path.size() < dot + 4)
        return 0;
    // The casts matter because tolower() and isdigit() are undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    if (std::tolower((unsigned char)path[dot + 1]) != 's' || std::tolower((unsigned char)path.back()) != 'p')
        return 0;
    std::size_t n = 0;
    for (std::size_t i = dot + 2; i + 1 < path.size(); ++i) {
        // Checking n before the multiplication keeps a long run of digits from overflowing. For
        // "x.s12p" n goes from 1 to 12, and the loop stops ahead of the final p.
        if (!std::isdigit((unsigned char)path[i]) || n > 100000)
            return 0;
        n = n * 10 + std::size_t(path[i] - '0');
    }
    return n;
}

SParameters portOneReflection(const SParameters& sp)
{
    // The matrix stays empty, so the writers take the result as a plain one-port column. S11 is
    // copied unchanged because its reference is still port 1's own resistance. sp must hold at
    // least one port, as front() is called on its columns.
    SParameters one;
    one.frequency = sp.frequency;
    one.s = {sp.s.front()};
    if (!sp.impedance.empty())
        one.impedance = {sp.impedance.front()};
    for (const auto& l : sp.lines)
        if (l.port == 1)
            one.lines.push_back(l);
    return one;
}

namespace {

// What the line ports measured, as comments a reader keeps (scikit-rf's
// Network.comments): Touchstone has no reference that varies with
// frequency, so Z0(f) and gamma(f) travel beside the S-parameters.
void addLineComments(TouchstoneData& d, const SParameters& sp)
{
    if (sp.lines.empty())
        return;
    d.comments.push_back("line ports: characteristic impedance Z0 (ohm) and propagation constant gamma = alpha + j beta "
                         "(Np/m, rad/m) measured on the line; S is normalised to the LinePort's R (to Z0 itself "
                         "when R was Z0)");
    std::string columns = "columns of the Z0gamma rows: frequency_Hz";
    for (const auto& l : sp.lines) {
        const std::string n = std::to_string(l.port);
        columns += " Z0_" + n + "_re Z0_" + n + "_im alpha_" + n + " beta_" + n;
    }
    d.comments.push_back(columns);
    // One comment row per frequency, with the values in the order announced by the columns line
    // above; the two loops over sp.lines must be changed together.
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        std::string row = "Z0gamma " + number(sp.frequency[k]);
        for (const auto& l : sp.lines)
            row += " " + number(l.z0[k].real()) + " " + number(l.z0[k].imag()) + " " + number(l.gamma[k].real()) +
                   " " + number(l.gamma[k].imag());
        d.comments.push_back(row);
    }
}

} // namespace

void writeTouchstone(std::ostream& os, const SParameters& sp)
{
    TouchstoneData d;
    d.frequency = sp.frequency;
    d.ports = sp.s.size();
    // Without a matrix the data goes out through d.columns, otherwise through d.matrix; just one
    // of the two is filled.
    if (sp.matrix.empty()) {
        d.comments.push_back("S-parameters computed by fdtdsim, port 1 excited");
        std::string columns = "columns: frequency";
        for (std::size_t i = 0; i < sp.s.size(); ++i)
            columns += ", " + entryName(i + 1, 1) + " (re, im)";
        d.comments.push_back(columns);
        addLineComments(d, sp);
        d.columns = sp.s;
        d.reference.assign(sp.s.size(), touchstoneReference(sp));
        writeTouchstone1(os, d);
        return;
    }
    const std::size_t P = sp.s.size();
    d.comments.push_back(std::to_string(P) + "-port S-parameters computed by fdtdsim, every port excited in turn");
    if (!sp.impedance.empty() && !sameImpedances(sp.impedance))
        d.comments.push_back("renormalised from the port impedances to port 1's reference");
    addLineComments(d, sp);
    d.reference.assign(P, touchstoneReference(sp));
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        SMatrix m = written(sp, k);
        // A frequency that could not be renormalised becomes a matrix of NaN, so that d.matrix
        // keeps one entry per frequency.
        if (m.empty())
            m.assign(P, std::vector<std::complex<double>>(P, std::complex<double>(NAN, NAN)));
        d.matrix.push_back(std::move(m));
    }
    writeTouchstone1(os, d);
}

std::string writeTouchstoneVersion2(std::ostream& os, const SParameters& sp)
{
    const std::size_t P = sp.s.size();
    TouchstoneData d;
    d.frequency = sp.frequency;
    d.ports = P;
    d.matrix = sp.matrix;
    // The reflection of a lone port already is its complete 1 x 1 matrix, even though extraction
    // leaves matrix empty when no port impedance was stored.
    if (d.matrix.empty() && P == 1)
        for (const auto& v : sp.s[0])
            d.matrix.push_back({{v}});
    if (d.matrix.empty())
        return "the dataset holds only the column of port 1 (" + sp.missing +
               " is missing); a Touchstone 2.0 file needs the complete matrix. Run fdtdsim with -a "
               "to excite every port, or write a .s1p for S11 alone.";
    d.comments.push_back(std::to_string(P) + "-port S-parameters computed by fdtdsim" +
                         (P > 1 ? ", every port excited in turn" : ", port 1 excited"));
    addLineComments(d, sp);
    d.reference = sp.impedance; // empty: 50 ohms
    // The text is built in memory first, so os receives nothing when writeTouchstone2() reports an
    // error.
    std::ostringstream text;
    const std::string err = writeTouchstone2(text, d);
    if (err.empty())
        os << text.str();
    return err;
}

void writeCsv(std::ostream& os, const SParameters& sp)
{
    // The values come from the same renormalised matrices as in the 1.1 file, and names and values
    // share one order, which keeps the header and the rows aligned.
    const Columns c = columnsOf(sp);
    os << "frequency_Hz";
    for (const std::string& n : c.names)
        os << ',' << n << "_re," << n << "_im," << n << "_dB," << n << "_deg";
    for (const auto& l : sp.lines) {
        const std::string n = std::to_string(l.port);
        os << ",Z0_" << n << "_re,Z0_" << n << "_im,alpha_" << n << "_Np_per_m,beta_" << n << "_rad_per_m";
    }
    os << '\n';
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        os << number(sp.frequency[k]);
        for (const auto& col : c.values) {
            // Example: 0.5 + 0.5j is written as 0.5, 0.5, about -3.01 dB and 45 degrees. A value
            // of exactly zero gives minus infinity in the dB column.
            const std::complex<double> v = col[k];
            os << ',' << number(v.real()) << ',' << number(v.imag()) << ','
               << number(20.0 * std::log10(std::abs(v))) << ','
               << number(std::arg(v) * 57.29577951308232);
        }
        for (const auto& l : sp.lines)
            os << ',' << number(l.z0[k].real()) << ',' << number(l.z0[k].imag()) << ',' << number(l.gamma[k].real())
               << ',' << number(l.gamma[k].imag());
        os << '\n';
    }
}
