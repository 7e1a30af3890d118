// HDF5 result files: built in memory (the core driver) so that the bytes go
// through the same atomic replacement as every other output.
#include "h5results.h"

#include <hdf5.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "h5write.h"

namespace {

// Fills the S-matrix columns of ports that were not excited, so that a missing value cannot be
// taken for a zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Row and column count from 1 and become one character each: (2, 1) gives "S21". Past 9 the
// characters that follow '9' in ASCII are used, so row 10 gives "S:1". Encoding and decoding share
// this function and therefore agree on the names.
std::string entryName(std::size_t row, std::size_t col)
{
    return std::string{'S', char(48 + row), char(48 + col)};
}

// Closes an HDF5 handle on every way out.
struct Handle {
    hid_t id;
    herr_t (*close)(hid_t);
    Handle(hid_t id, herr_t (*close)(hid_t)) : id(id), close(close) {}
    ~Handle()
    {
        // A negative id stands for a failed call, or for a group that was deliberately not
        // created, and there is nothing to close then.
        if (id >= 0)
            close(id);
    }
    // A copy would close the same id twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator hid_t() const { return id; }
};

// The compound matches the memory layout of std::complex<double>, real part first and imaginary
// part 8 bytes later, so vectors of complex values can be read and written without conversion
// loops. The caller owns the returned type and must close it.
hid_t complexType()
{
    const hid_t t = H5Tcreate(H5T_COMPOUND, 2 * sizeof(double));
    H5Tinsert(t, "r", 0, H5T_NATIVE_DOUBLE);
    H5Tinsert(t, "i", sizeof(double), H5T_NATIVE_DOUBLE);
    return t;
}

// One array with its units; values are doubles or complex doubles.
bool writeArray(hid_t at, const char* name, const std::vector<hsize_t>& dims, const void* data, bool complex,
                const char* units)
{
    // The predefined native type must not be closed, so the real case takes a copy; the handle can
    // then release either one in the same way.
    Handle ctype(complex ? complexType() : H5Tcopy(H5T_NATIVE_DOUBLE), H5Tclose);
    return putSimple(at, name, ctype, complex ? hid_t(ctype) : H5T_IEEE_F64LE, dims, data, units);
}

// T has to agree with the HDF5 type in size and kind, for example uint32_t with H5T_STD_U32LE,
// because that one type describes both the value in memory and the stored attribute.
template <typename T>
bool setAttribute(hid_t at, const char* name, hid_t type, T value)
{
    return putNumberAttribute(at, name, type, type, &value, 1);
}

// Dataset variables hold complex values even for real quantities, so the imaginary part is dropped
// here before an array is stored as plain doubles.
std::vector<double> realParts(const DatasetVariable& v)
{
    std::vector<double> out;
    for (const auto& c : v.values)
        out.push_back(c.real());
    return out;
}

// Ports of the dataset: S11, S21, ... as long as they go on.
std::size_t portCount(const Dataset& d)
{
    // Counts along the first column until an entry is missing, so a gap ends the count. The bound
    // keeps the row character within one byte: the last row tried is 207, with code 48 + 207 =
    // 255.
    std::size_t P = 0;
    while (P + 49 < 256 && d.find(entryName(P + 1, 1)))
        ++P;
    return P;
}

// Turns the dataset variables into HDF5 arrays and attributes, and returns an empty text or the
// reason for stopping. The frequency list and S-parameters are required; port impedances, far
// field, line ports and run facts are optional. Sizes are compared before each write because
// writeArray gets a bare pointer and trusts the dimensions beside it.
std::string encode(const ResultContent& c, hid_t file)
{
    const Dataset& d = c.dataset;
    const DatasetVariable* f = d.find("frequency");
    if (!f)
        return "the result has no frequency list";
    const std::size_t F = f->values.size(), P = portCount(d);
    if (P == 0)
        return "the result has no S-parameters";
    // The presence of S12 decides whether the other ports were excited too. Without it just the
    // first column is read and the remaining ones stay NaN; with it every column must be complete.
    const bool full = P > 1 && d.find(entryName(1, 2));
    std::vector<std::complex<double>> s(F * P * P, {kNaN, kNaN});
    for (std::size_t col = 0; col < (full ? P : 1); ++col)
        for (std::size_t row = 0; row < P; ++row) {
            const DatasetVariable* v = d.find(entryName(row + 1, col + 1));
            if (!v || v->values.size() != F)
                return "the S-parameter " + entryName(row + 1, col + 1) + " does not match the frequency list";
            // Frequency is the slowest index and the column the fastest. With P = 2, the entry S21
            // at k = 1 has row 1 and col 0 and lands at (1 * 2 + 1) * 2 + 0 = 6.
            for (std::size_t k = 0; k < F; ++k)
                s[(k * P + row) * P + col] = v->values[k];
        }
    const std::vector<double> frequency = realParts(*f);
    if (!writeArray(file, "frequency", {F}, frequency.data(), false, "Hz") ||
        !writeArray(file, "s", {F, P, P}, s.data(), true, "1"))
        return "cannot write the S-parameters";
    // The list passed with the result comes first, and the dataset variable is a fallback when its
    // length is not P. If neither fits, the array is left out and the export goes on.
    std::vector<double> z = c.impedance;
    if (z.size() != P)
        if (const DatasetVariable* v = d.find("port_impedance"))
            z = realParts(*v);
    if (z.size() == P && !writeArray(file, "port_impedance", {P}, z.data(), false, "ohm"))
        return "cannot write the port impedances";

    if (const DatasetVariable* rad = d.find("radiation")) {
        const DatasetVariable* az = d.find("azimuth");
        const DatasetVariable* el = d.find("elevation");
        const DatasetVariable* ea = d.find("E_azi");
        const DatasetVariable* ee = d.find("E_elev");
        const DatasetVariable* dir = d.find("directivity_dBi");
        const DatasetVariable* eff = d.find("efficiency");
        if (!az || !el || !ea || !ee || !dir || !eff)
            return "the far field of the result is incomplete";
        // The number of far-field frequencies R comes from the directivity list, which has one
        // value per frequency; the patterns must then hold A * B * R values.
        const std::size_t A = az->values.size(), B = el->values.size(), R = dir->values.size();
        if (rad->values.size() != A * B * R || ea->values.size() != A * B * R || ee->values.size() != A * B * R ||
            eff->values.size() != R)
            return "the far-field arrays do not match their angle lists";
        // Same fallback as for the impedances. When no list has R entries the far field is still
        // written, just without its frequency array.
        std::vector<double> rf = c.radiationFrequencies;
        if (rf.size() != R)
            if (const DatasetVariable* v = d.find("radiation_frequency"))
                rf = realParts(*v);
        Handle group(H5Gcreate2(file, "far_field", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        const std::vector<double> azimuth = realParts(*az), elevation = realParts(*el), pattern = realParts(*rad),
                                  dbi = realParts(*dir), percent = realParts(*eff);
        // The patterns are written in the order they have in the dataset, with azimuth as the last
        // and so fastest dimension: the value for frequency r, elevation b and azimuth a sits at
        // (r * B + b) * A + a.
        if (group < 0 || (rf.size() == R && !writeArray(group, "frequency", {R}, rf.data(), false, "Hz")) ||
            !writeArray(group, "azimuth", {A}, azimuth.data(), false, "deg") ||
            !writeArray(group, "elevation", {B}, elevation.data(), false, "deg") ||
            !writeArray(group, "directivity", {R, B, A}, pattern.data(), false, "1") ||
            !writeArray(group, "e_azimuth", {R, B, A}, ea->values.data(), true, "1") ||
            !writeArray(group, "e_elevation", {R, B, A}, ee->values.data(), true, "1") ||
            !writeArray(group, "directivity_dBi", {R}, dbi.data(), false, "dBi") ||
            !writeArray(group, "efficiency", {R}, percent.data(), false, "%"))
            return "cannot write the far field";
    }

    // Line ports: what each measured of its line.
    bool anyLine = false;
    // The group is created once, and just when some port has a Z0 variable, so its absence tells
    // the reader that there are no line ports.
    for (std::size_t n = 1; n <= P; ++n)
        anyLine = anyLine || d.find("Z0_" + std::to_string(n));
    Handle lines(anyLine ? H5Gcreate2(file, "line_ports", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT) : -1, H5Gclose);
    if (anyLine && lines < 0)
        return "cannot write the line ports";
    for (std::size_t n = 1; n <= P; ++n) {
        const DatasetVariable* z0 = d.find("Z0_" + std::to_string(n));
        const DatasetVariable* gamma = d.find("gamma_" + std::to_string(n));
        // A port is stored when both its variables exist. The reader treats Z0 without gamma as an
        // error, so the two have to stay paired.
        if (!z0 || !gamma)
            continue;
        if (z0->values.size() != F || gamma->values.size() != F)
            return "the line of port " + std::to_string(n) + " does not match the frequency list";
        if (!writeArray(lines, z0->name.c_str(), {F}, z0->values.data(), true, "ohm") ||
            !writeArray(lines, gamma->name.c_str(), {F}, gamma->values.data(), true, "1/m"))
            return "cannot write the line ports";
    }

    // excited_ports tells the reader which S columns are real data: P for a full matrix, else 1.
    // The reader also checks the format text before it decodes anything.
    bool ok = putStringAttribute(file, "format", "fdtdsim results") &&
              setAttribute<uint32_t>(file, "excited_ports", H5T_STD_U32LE, uint32_t(full ? P : 1));
    // Unknown facts are left out instead of being stored as zeros; decode takes the presence of
    // "steps" as the sign that the whole group of facts was written.
    if (c.facts.known)
        ok = ok && setAttribute<uint64_t>(file, "steps", H5T_STD_U64LE, c.facts.steps) &&
             setAttribute<double>(file, "final_energy_dB", H5T_IEEE_F64LE, c.facts.finalEnergyDb) &&
             setAttribute<uint8_t>(file, "converged", H5T_STD_U8LE, c.facts.converged ? 1 : 0) &&
             setAttribute<uint32_t>(file, "threads", H5T_STD_U32LE, c.facts.threads) &&
             setAttribute<uint32_t>(file, "ranks", H5T_STD_U32LE, c.facts.ranks) &&
             putStringAttribute(file, "version", c.facts.version) && putStringAttribute(file, "input", c.facts.input);
    return ok ? std::string() : "cannot write the run facts";
}

// Reading: the array under name, doubles or complex doubles, with its shape.
bool readArray(hid_t at, const char* name, bool complex, std::vector<std::complex<double>>& out,
               std::vector<hsize_t>& dims)
{
    // Asking for the link first lets an optional array be absent without a failed open.
    if (H5Lexists(at, name, H5P_DEFAULT) <= 0)
        return false;
    Handle set(H5Dopen2(at, name, H5P_DEFAULT), H5Dclose);
    if (set < 0)
        return false;
    Handle space(H5Dget_space(set), H5Sclose);
    const int rank = H5Sget_simple_extent_ndims(space);
    // Limits the shape to 8 dimensions; a negative rank means the query itself failed. The callers
    // check the exact rank where they depend on it.
    if (rank < 0 || rank > 8)
        return false;
    dims.assign(std::size_t(rank), 0);
    H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    // A scalar has rank 0 and keeps the count of 1, while a zero dimension gives an empty array.
    hsize_t count = 1;
    for (hsize_t n : dims)
        count *= n;
    out.assign(count, {0.0, 0.0});
    if (complex) {
        Handle type(complexType(), H5Tclose);
        return H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) >= 0;
    }
    // Real data go through a buffer of doubles, since a read into the complex vector would pack
    // them without room for the imaginary parts. HDF5 converts from the stored number type to the
    // one named in the read.
    std::vector<double> real(count);
    if (H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, real.data()) < 0)
        return false;
    for (hsize_t i = 0; i < count; ++i)
        out[i] = {real[i], 0.0};
    return true;
}

bool hasAttribute(hid_t at, const char* name)
{
    return H5Aexists(at, name) > 0;
}

// A missing attribute gives a zero value and no error, so callers that must tell the two apart ask
// hasAttribute first.
template <typename T>
T readAttribute(hid_t at, const char* name, hid_t type)
{
    T value{};
    Handle attr(H5Aopen(at, name, H5P_DEFAULT), H5Aclose);
    if (attr >= 0)
        H5Aread(attr, type, &value);
    return value;
}

// Returns an empty text when the attribute is missing or cannot be read as a variable-length
// string, which for "format" leads to the file being refused.
std::string readStringAttribute(hid_t at, const char* name)
{
    Handle attr(H5Aopen(at, name, H5P_DEFAULT), H5Aclose);
    if (attr < 0)
        return {};
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    char* text = nullptr;
    if (H5Aread(attr, type, &text) < 0 || !text)
        return {};
    std::string s(text);
    // The library allocated the text during the read, so it must be released through HDF5 and not
    // with free or delete.
    H5free_memory(text);
    return s;
}

// Appends a variable and returns it for its values to be filled in. Use the reference before the
// next call, because a further push_back can invalidate it.
DatasetVariable& add(Dataset& d, const std::string& name, bool real, const std::string& dependency = {})
{
    DatasetVariable v;
    v.name = name;
    v.real = real;
    v.dependency = dependency;
    d.variables.push_back(std::move(v));
    return d.variables.back();
}

// Rebuilds the dataset variables from the arrays, the reverse of encode. It fills c as it goes, so
// on an error c holds a partial result; readResultsHdf5 passes a local object for that reason.
std::string decode(hid_t file, ResultContent& c)
{
    std::vector<std::complex<double>> frequency, s, z;
    std::vector<hsize_t> fd, sd, zd;
    if (!readArray(file, "frequency", false, frequency, fd) || fd.size() != 1)
        return "no frequency list";
    // The matrix must be square, not empty and as long as the frequency list, which the index
    // arithmetic below relies on.
    if (!readArray(file, "s", true, s, sd) || sd.size() != 3 || sd[0] != fd[0] || sd[1] != sd[2] || sd[1] == 0)
        return "no S-matrix of the frequency list's length";
    const std::size_t F = fd[0], P = sd[1];
    // A file without the attribute is read as having one excited port.
    const uint32_t excited = hasAttribute(file, "excited_ports") ? readAttribute<uint32_t>(file, "excited_ports",
                                                                                            H5T_NATIVE_UINT32)
                                                                 : 1;
    // The variables in the order and with the names of the dataset writer.
    Dataset& d = c.dataset;
    // For a partly filled matrix the NaN columns are not turned into variables, so with P = 2 and
    // one excited port just S11 and S21 come back.
    const bool full = P > 1 && excited == P;
    for (std::size_t col = 0; col < (full ? P : 1); ++col)
        for (std::size_t row = 0; row < P; ++row) {
            auto& v = add(d, entryName(row + 1, col + 1), false, "frequency").values;
            for (std::size_t k = 0; k < F; ++k)
                v.push_back(s[(k * P + row) * P + col]);
        }
    if (readArray(file, "port_impedance", false, z, zd)) {
        if (zd.size() != 1 || zd[0] != P)
            return "port_impedance does not match the port count";
        for (const auto& v : z)
            c.impedance.push_back(v.real());
        // The dataset gets this variable just for a full matrix, while c.impedance is filled
        // either way.
        if (full)
            add(d, "port_impedance", true).values = z;
    }
    if (H5Lexists(file, "far_field", H5P_DEFAULT) > 0) {
        Handle g(H5Gopen2(file, "far_field", H5P_DEFAULT), H5Gclose);
        std::vector<std::complex<double>> az, el, pattern, ea, ee, dir, eff, rf;
        std::vector<hsize_t> azd, eld, pd, ead, eed, dd, efd, rfd;
        if (!readArray(g, "azimuth", false, az, azd) || !readArray(g, "elevation", false, el, eld) ||
            !readArray(g, "directivity", false, pattern, pd) || !readArray(g, "e_azimuth", true, ea, ead) ||
            !readArray(g, "e_elevation", true, ee, eed) || !readArray(g, "directivity_dBi", false, dir, dd) ||
            !readArray(g, "efficiency", false, eff, efd))
            return "incomplete far field";
        const std::size_t R = dir.size(), A = az.size(), B = el.size();
        if (pattern.size() != R * A * B || ea.size() != R * A * B || ee.size() != R * A * B || eff.size() != R)
            return "far-field arrays that do not match their angle lists";
        // With a single frequency the dependency on radiation_frequency is dropped and that
        // variable is not added; the frequency itself is still kept in c.radiationFrequencies.
        const bool several = R > 1;
        const std::string angles = several ? "azimuth elevation radiation_frequency" : "azimuth elevation";
        const std::string perFrequency = several ? "radiation_frequency" : "";
        add(d, "radiation", true, angles).values = pattern;
        add(d, "E_azi", false, angles).values = ea;
        add(d, "E_elev", false, angles).values = ee;
        add(d, "directivity_dBi", true, perFrequency).values = dir;
        add(d, "efficiency", true, perFrequency).values = eff;
        add(d, "azimuth", true).values = az;
        add(d, "elevation", true).values = el;
        if (readArray(g, "frequency", false, rf, rfd) && rf.size() == R) {
            for (const auto& v : rf)
                c.radiationFrequencies.push_back(v.real());
            if (several)
                add(d, "radiation_frequency", true).values = rf;
        }
    }
    add(d, "frequency", true).values = frequency;
    if (H5Lexists(file, "line_ports", H5P_DEFAULT) > 0) {
        Handle lines(H5Gopen2(file, "line_ports", H5P_DEFAULT), H5Gclose);
        for (std::size_t n = 1; lines >= 0 && n <= P; ++n) {
            const std::string z0 = "Z0_" + std::to_string(n), gamma = "gamma_" + std::to_string(n);
            std::vector<std::complex<double>> zv, gv;
            std::vector<hsize_t> zd, gd;
            // Ports without a line have no entry and are skipped, so the numbering may have gaps,
            // such as Z0_1 and Z0_3.
            if (H5Lexists(lines, z0.c_str(), H5P_DEFAULT) <= 0)
                continue;
            if (!readArray(lines, z0.c_str(), true, zv, zd) || !readArray(lines, gamma.c_str(), true, gv, gd) ||
                zv.size() != fd[0] || gv.size() != fd[0])
                return "line port " + std::to_string(n) + " does not match the frequency list";
            add(d, z0, false, "frequency").values = zv;
            add(d, gamma, false, "frequency").values = gv;
        }
    }

    if (hasAttribute(file, "steps")) {
        ResultFacts& facts = c.facts;
        facts.known = true;
        facts.steps = readAttribute<uint64_t>(file, "steps", H5T_NATIVE_UINT64);
        facts.finalEnergyDb = readAttribute<double>(file, "final_energy_dB", H5T_NATIVE_DOUBLE);
        facts.converged = readAttribute<uint8_t>(file, "converged", H5T_NATIVE_UINT8) != 0;
        facts.threads = readAttribute<uint32_t>(file, "threads", H5T_NATIVE_UINT32);
        facts.ranks = readAttribute<uint32_t>(file, "ranks", H5T_NATIVE_UINT32);
        facts.version = readStringAttribute(file, "version");
        facts.input = readStringAttribute(file, "input");
    }
    return {};
}

// HDF5 prints its own error stack unless told not to; the callers word
// their refusals themselves.
struct QuietHdf5 {
    // The previous handler and its data are kept so that the destructor can put back whatever the
    // calling program had set.
    H5E_auto2_t func = nullptr;
    void* data = nullptr;
    QuietHdf5()
    {
        H5Eget_auto2(H5E_DEFAULT, &func, &data);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietHdf5() { H5Eset_auto2(H5E_DEFAULT, func, data); }
};

} // namespace

// The comparison is case-sensitive: "run.h5" asks for HDF5, "run.H5" does not. The length test
// keeps the subtraction from wrapping on shorter names.
bool wantsHdf5(const std::string& path)
{
    return path.size() >= 3 && path.compare(path.size() - 3, 3, ".h5") == 0;
}

std::string encodeResultsHdf5(const ResultContent& content, std::vector<unsigned char>& bytes)
{
    // Declared before the handles and so destroyed after them, which keeps errors quiet while they
    // close.
    const QuietHdf5 quiet;
    Handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // In memory only: the image is handed to the atomic file afterwards.
    H5Pset_fapl_core(fapl, 1 << 16, 0);
    std::string error;
    {
        Handle file(H5Fcreate("results-in-memory.h5", H5F_ACC_TRUNC, H5P_DEFAULT, fapl), H5Fclose);
        if (file < 0)
            return "cannot create an HDF5 file in memory";
        error = encode(content, file);
        if (error.empty()) {
            // The flush brings buffered data into the image before it is copied. The first image
            // call, without a buffer, returns the size; the second fills the buffer and must
            // report the same size.
            H5Fflush(file, H5F_SCOPE_GLOBAL);
            const ssize_t size = H5Fget_file_image(file, nullptr, 0);
            if (size <= 0)
                return "cannot take the HDF5 file image";
            bytes.assign(std::size_t(size), 0);
            if (H5Fget_file_image(file, bytes.data(), std::size_t(size)) != size)
                return "cannot take the HDF5 file image";
        }
    }
    return error;
}

// Looks at the first 8 bytes and not at the name. A missing or shorter file gives false because
// fewer than 8 bytes were read.
bool isHdf5File(const std::string& path)
{
    static const unsigned char signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), 8);
    return in.gcount() == 8 && std::memcmp(head, signature, 8) == 0;
}

std::string readResultsHdf5(const std::string& path, ResultContent& out)
{
    const QuietHdf5 quiet;
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (file < 0)
        return "cannot open the HDF5 file";
    if (readStringAttribute(file, "format") != "fdtdsim results")
        return "not an fdtdsim result file (no format attribute \"fdtdsim results\")";
    // Decoding into a local object leaves out untouched when the file is refused.
    ResultContent content;
    const std::string error = decode(file, content);
    if (!error.empty())
        return "HDF5 result file with " + error;
    out = std::move(content);
    return {};
}

std::string readResultFile(const std::string& path, ResultContent& out)
{
    // The content decides, so a renamed file of either kind is still read correctly.
    if (isHdf5File(path))
        return readResultsHdf5(path, out);
    ResultContent content;
    const std::string error = readDataset(path, content.dataset);
    if (!error.empty())
        return error;
    // A dataset file has no separate lists, so both are copied from its variables when present.
    // The run facts keep their default and stay unknown.
    if (const DatasetVariable* z = content.dataset.find("port_impedance"))
        for (const auto& v : z->values)
            content.impedance.push_back(v.real());
    if (const DatasetVariable* rf = content.dataset.find("radiation_frequency"))
        for (const auto& v : rf->values)
            content.radiationFrequencies.push_back(v.real());
    out = std::move(content);
    return {};
}
