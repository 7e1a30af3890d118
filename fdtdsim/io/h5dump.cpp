/*
 * Writes time samples or frequency-domain fields to an HDF5 file with an XDMF description beside
 * it, and reads a plane of magnitudes back. A dump goes through create(), then writeSample() or
 * writeFrequency() repeatedly, then close(), which adds the lists gathered on the way and commits
 * the output; discard() drops an unfinished one. Reading checks the format, fetches the text
 * attributes through a child process, and only then opens the file in this process. Steps that can
 * fail return an error text, empty on success.
 */
#include "h5dump.h"

#include <hdf5.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "h5write.h"

namespace {

// Zero padding turns 7 into "000007", so name order equals index order up to 999999. The writer,
// the XDMF text and the reader must agree on these names.
std::string indexName(std::size_t k)
{
    char b[32];
    std::snprintf(b, sizeof b, "%06zu", k);
    return b;
}

std::string number(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}


} // namespace

// A quantity other than "E" gets A/m. Frequency-domain values carry an extra factor of seconds, so
// an E dump there reads "V/m*s".
std::string DumpLayout::units() const
{
    const std::string base = quantity == "E" ? "V/m" : "A/m";
    return frequencyDomain ? base + "*s" : base;
}

H5DumpFile::~H5DumpFile()
{
    discard();
}

// Dropping a dump still in progress and clearing the three lists lets one object write several
// files in turn.
std::string H5DumpFile::create(const std::string& path, const DumpLayout& l)
{
    silenceHdf5();
    discard();
    layout = l;
    finalPath = path;
    steps.clear();
    times.clear();
    frequencies.clear();
    std::string err;
    if (!output.open(path, err))
        return "cannot create '" + path + "': " + err;
    output.closeStream();
    file = H5Fcreate(output.writePath().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (file < 0) {
        output.discard();
        return "cannot create the HDF5 file '" + path + "'";
    }

    bool ok = putStringAttribute(file, "quantity", l.quantity) &&
              putStringAttribute(file, "domain", l.frequencyDomain ? "frequency" : "time") &&
              putStringAttribute(file, "units", l.units());
    const int32_t normal = l.normal;
    ok = ok && putNumberAttribute(file, "normal", H5T_NATIVE_INT32, H5T_STD_I32LE, &normal, 1);
    const uint32_t origin[3] = {l.origin[0], l.origin[1], l.origin[2]};
    ok = ok && putNumberAttribute(file, "origin_index", H5T_NATIVE_UINT32, H5T_STD_U32LE, origin, 3);
    const char* axisNames[3] = {"/x", "/y", "/z"};
    for (int k = 0; k < 3 && ok; ++k)
        ok = putSimple(file, axisNames[k], H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, {hsize_t(l.coords[k].size())},
                       l.coords[k].data(), "m");
    // HDF5 lists the slowest axis first, so x varies fastest in memory: 4, 3 and 2 nodes along x,
    // y and z give dims {2, 3, 4}.
    const std::vector<hsize_t> dims = {l.coords[2].size(), l.coords[1].size(), l.coords[0].size()};
    std::vector<uint8_t> metal = l.metal;
    // The mask must cover the whole grid: a short or empty one is filled up with 0, a longer one
    // is cut.
    metal.resize(l.nodes(), 0);
    ok = ok && putSimple(file, "/metal", H5T_NATIVE_UINT8, H5T_STD_U8LE, dims, metal.data(), nullptr);
    if (!ok) {
        discard();
        return "cannot write the HDF5 file '" + path + "'";
    }
    return {};
}

// values holds three floats for each node, component fastest, then x, y and z. The sample's index
// is the number of samples stored so far.
std::string H5DumpFile::writeSample(uint32_t step, double time, const float* values)
{
    silenceHdf5();
    if (file < 0)
        return "dump file '" + finalPath + "' is not open";
    const std::vector<hsize_t> dims = {layout.coords[2].size(), layout.coords[1].size(), layout.coords[0].size(), 3};
    const hid_t set = putDataset(file, "/" + layout.quantity + "/" + indexName(steps.size()), H5T_NATIVE_FLOAT,
                                 H5T_IEEE_F32LE, dims, values);
    bool ok = set >= 0;
    if (ok) {
        ok = putNumberAttribute(set, "step", H5T_NATIVE_UINT32, H5T_STD_U32LE, &step, 1) &&
             putNumberAttribute(set, "time", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, &time, 1);
        H5Dclose(set);
    }
    if (!ok)
        return "cannot write a sample into '" + finalPath + "' (disk full?)";
    // Both lists grow only after the dataset and its attributes are written, so entry k describes
    // dataset k when close() stores them.
    steps.push_back(step);
    times.push_back(time);
    return {};
}

std::string H5DumpFile::writeFrequency(double frequency, const std::complex<float>* values)
{
    silenceHdf5();
    if (file < 0)
        return "dump file '" + finalPath + "' is not open";
    const std::size_t nodes = layout.nodes();
    std::vector<float> re(3 * nodes), im(3 * nodes), abs(nodes);
    for (std::size_t i = 0; i < nodes; ++i) {
        double sum = 0.0;
        for (int c = 0; c < 3; ++c) {
            const std::complex<float> v = values[3 * i + c];
            re[3 * i + c] = v.real();
            im[3 * i + c] = v.imag();
            // Sums in double, since a value of 1e30 squared would overflow a float. A node with
            // (3+4i, 0, 0) gets 9 + 16 = 25 and so magnitude 5.
            sum += double(v.real()) * v.real() + double(v.imag()) * v.imag();
        }
        abs[i] = float(std::sqrt(sum));
    }
    const std::string k = indexName(frequencies.size());
    const std::vector<hsize_t> dims = {layout.coords[2].size(), layout.coords[1].size(), layout.coords[0].size(), 3};
    const std::vector<hsize_t> scalarDims(dims.begin(), dims.end() - 1);
    const std::string q = "/" + layout.quantity;
    const struct {
        std::string name;
        const float* data;
        const std::vector<hsize_t>* dims;
    } parts[3] = {{q + "_re/" + k, re.data(), &dims}, {q + "_im/" + k, im.data(), &dims},
                  {q + "_abs/" + k, abs.data(), &scalarDims}};
    for (const auto& part : parts) {
        const hid_t set = putDataset(file, part.name, H5T_NATIVE_FLOAT, H5T_IEEE_F32LE, *part.dims, part.data);
        bool ok = set >= 0;
        if (ok) {
            ok = putNumberAttribute(set, "frequency", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, &frequency, 1);
            H5Dclose(set);
        }
        if (!ok)
            return "cannot write a frequency into '" + finalPath + "' (disk full?)";
    }
    // Reached only when the three datasets are written, so the list never names a frequency whose
    // data is incomplete.
    frequencies.push_back(frequency);
    return {};
}

std::string H5DumpFile::close()
{
    silenceHdf5();
    if (file < 0)
        return "dump file '" + finalPath + "' is not open";
    bool ok;
    if (layout.frequencyDomain) {
        ok = putSimple(file, "/frequencies", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, {hsize_t(frequencies.size())},
                       frequencies.data(), "Hz");
    } else {
        ok = putSimple(file, "/steps", H5T_NATIVE_UINT32, H5T_STD_U32LE, {hsize_t(steps.size())}, steps.data(),
                       nullptr) &&
             putSimple(file, "/times", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, {hsize_t(times.size())}, times.data(), "s");
    }
    // H5Fclose stands first so that it runs even when ok is already false. Its result counts too,
    // because buffered data may be written only now.
    ok = H5Fclose(file) >= 0 && ok;
    file = -1;
    std::string err;
    if (!ok) {
        output.discard();
        return "cannot write '" + finalPath + "'";
    }
    // The HDF5 file is committed first, so no .xmf is written for a dump that failed. If the .xmf
    // itself fails, the error is returned but the HDF5 file stays.
    if (!output.commit(err))
        return err;
    const std::string xmf = xdmfPathFor(finalPath);
    writeFileAtomically(xmf, xdmfText(layout, baseName(finalPath), layout.frequencyDomain ? frequencies : times), err);
    return err;
}

void H5DumpFile::discard()
{
    silenceHdf5();
    if (file >= 0)
        H5Fclose(file);
    file = -1;
    output.discard();
}

// Only a final .h5 is replaced: "a/e.h5" gives "a/e.xmf", while "run.h5/e" and "e.h5.bak" just get
// .xmf appended.
std::string xdmfPathFor(const std::string& h5Path)
{
    const std::size_t slash = h5Path.find_last_of('/');
    const std::size_t dot = h5Path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && h5Path.substr(dot) == ".h5")
        return h5Path.substr(0, dot) + ".xmf";
    return h5Path + ".xmf";
}

// Each label becomes one grid of a temporal collection; for a frequency-domain dump its Time value
// is a frequency in Hz. The data stays in the HDF5 file, which close() refers to by its base name,
// so the two files must be kept together.
std::string xdmfText(const DumpLayout& l, const std::string& h5Name, const std::vector<double>& labels)
{
    const std::string file = xmlEscape(h5Name);
    const std::size_t nx = l.coords[0].size(), ny = l.coords[1].size(), nz = l.coords[2].size();
    const std::string dims = std::to_string(nz) + " " + std::to_string(ny) + " " + std::to_string(nx);
    std::ostringstream s;
    s << "<?xml version=\"1.0\" ?>\n"
         "<!DOCTYPE Xdmf SYSTEM \"Xdmf.dtd\" []>\n"
         "<Xdmf Version=\"2.0\">\n <Domain>\n"
      << "  <Grid Name=\"" << l.quantity << "\" GridType=\"Collection\" CollectionType=\"Temporal\">\n";
    const char* axes[3] = {"x", "y", "z"};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::string index = indexName(k);
        s << "   <Grid Name=\"" << l.quantity << " " << index << "\" GridType=\"Uniform\">\n"
          << "    <Time Value=\"" << number(labels[k]) << "\"/>\n"
          << "    <Topology TopologyType=\"3DRectMesh\" Dimensions=\"" << dims << "\"/>\n"
          << "    <Geometry GeometryType=\"VXVYVZ\">\n";
        for (int a = 0; a < 3; ++a)
            s << "     <DataItem Dimensions=\"" << l.coords[a].size()
              << "\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">" << file << ":/" << axes[a]
              << "</DataItem>\n";
        s << "    </Geometry>\n";
        auto attribute = [&](const std::string& name, const std::string& set, bool vector) {
            s << "    <Attribute Name=\"" << name << "\" AttributeType=\"" << (vector ? "Vector" : "Scalar")
              << "\" Center=\"Node\">\n"
              << "     <DataItem Dimensions=\"" << dims << (vector ? " 3" : "")
              << "\" NumberType=\"Float\" Precision=\"4\" Format=\"HDF\">" << file << ":" << set << "</DataItem>\n"
              << "    </Attribute>\n";
        };
        if (l.frequencyDomain) {
            attribute(l.quantity + "_re", "/" + l.quantity + "_re/" + index, true);
            attribute(l.quantity + "_im", "/" + l.quantity + "_im/" + index, true);
            attribute(l.quantity + "_abs", "/" + l.quantity + "_abs/" + index, false);
        } else {
            attribute(l.quantity, "/" + l.quantity + "/" + index, true);
        }
        s << "    <Attribute Name=\"metal\" AttributeType=\"Scalar\" Center=\"Node\">\n"
          << "     <DataItem Dimensions=\"" << dims << "\" NumberType=\"UChar\" Precision=\"1\" Format=\"HDF\">"
          << file << ":/metal</DataItem>\n"
          << "    </Attribute>\n"
          << "   </Grid>\n";
    }
    s << "  </Grid>\n </Domain>\n</Xdmf>\n";
    return s.str();
}

namespace {

// Owns the open file, so early returns in the reading functions close it. fileBytes bounds the
// sizes readArray() accepts.
struct Reader {
    hid_t file = -1;
    uint64_t fileBytes = 0;
    ~Reader()
    {
        if (file >= 0)
            H5Fclose(file);
    }
};

// One scalar variable-length string attribute of `object` (false when it is
// missing or of another type or shape).
bool readStringAttribute(hid_t object, const char* name, std::string& out)
{
    if (H5Aexists(object, name) <= 0)
        return false;
    const hid_t attr = H5Aopen(object, name, H5P_DEFAULT);
    if (attr < 0)
        return false;
    const hid_t stored = H5Aget_type(attr);
    const hid_t space = H5Aget_space(attr);
    // More than one element would be written past the single pointer.
    bool ok = stored >= 0 && space >= 0 && H5Tget_class(stored) == H5T_STRING && H5Tis_variable_str(stored) > 0 &&
              H5Sget_simple_extent_npoints(space) == 1;
    if (ok) {
        // The memory type takes over the stored character set, so no conversion between ASCII and
        // UTF-8 is asked for.
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, H5T_VARIABLE);
        H5Tset_cset(type, H5Tget_cset(stored));
        char* text = nullptr;
        // libhdf5 allocates the text, so it has to be given back through H5free_memory. A null
        // pointer counts as a missing attribute.
        ok = H5Aread(attr, type, &text) >= 0 && text;
        if (ok)
            out = text;
        if (text)
            H5free_memory(text);
        H5Tclose(type);
    }
    if (space >= 0)
        H5Sclose(space);
    if (stored >= 0)
        H5Tclose(stored);
    H5Aclose(attr);
    return ok;
}

// Texts longer than this are no attribute of a dump.
constexpr std::size_t kMaxText = 4096;
constexpr int kTextSeconds = 10;

// The text attributes of "/" (an empty text where one is missing). Their
// bytes sit in the file's global heap, whose object sizes libhdf5 takes as
// they are: a damaged heap makes it copy past its buffers or walk the heap
// forever. So they are read in a child process, and its crash or hang is a
// refusal of the file. Empty text on success.
std::string readRootTexts(const std::string& path, const std::vector<const char*>& names,
                          std::vector<std::string>& values)
{
    const std::string damaged = "'" + path + "' is damaged (its attributes cannot be read)";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return "cannot read '" + path + "': " + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "cannot read '" + path + "': " + std::strerror(errno);
    }
    // The child leaves only through _exit, so exit handlers and output buffers inherited from the
    // parent are not run or flushed a second time.
    if (pid == 0) {
        ::close(fds[0]);
        // Ends with the reader, should that be killed first.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1)
            ::_exit(1);
        // A crash here is an expected outcome of a damaged file, not worth a core file.
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        silenceHdf5();
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        std::string message;
        // Sends one NUL-terminated text for each name, in order, and just the NUL for one that is
        // missing or too long. Asked for domain, quantity and units with no quantity present, it
        // sends "frequency", NUL, NUL, "V/m*s", NUL.
        for (const char* name : names) {
            std::string text;
            if (file < 0 || !readStringAttribute(file, name, text) || text.size() > kMaxText)
                text.clear();
            message += text;
            message.push_back('\0');
        }
        std::size_t done = 0;
        while (done < message.size()) {
            const ssize_t n = ::write(fds[1], message.data() + done, message.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(1);
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's write end closed, read() reports the end of data once the child is gone;
    // otherwise the loop would run to the deadline.
    std::string message;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTextSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, std::size_t(n));
        // A well-formed reply cannot be longer: three names allow 3 * 4097 = 12291 bytes. Stopping
        // here bounds the memory used.
        if (message.size() > names.size() * (kMaxText + 1))
            break;
    }
    ::close(fds[0]);
    // A hung child has to be killed before the wait below, which would otherwise block for as long
    // as it hangs.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return damaged;
    values.clear();
    std::size_t at = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Fewer NULs than names means the reply was cut short. On success values has exactly one
        // entry for each name, so callers can index it directly.
        const std::size_t end = message.find('\0', at);
        if (end == std::string::npos)
            return damaged;
        values.push_back(message.substr(at, end - at));
        at = end + 1;
    }
    return {};
}

// Reads a whole numeric dataset of `expected` elements (0: any length).
template <class T>
bool readArray(const Reader& r, const std::string& name, hid_t memType, std::vector<T>& out, std::size_t expected)
{
    if (H5Lexists(r.file, name.c_str(), H5P_DEFAULT) <= 0)
        return false;
    const hid_t set = H5Dopen2(r.file, name.c_str(), H5P_DEFAULT);
    if (set < 0)
        return false;
    const hid_t stored = H5Dget_type(set);
    const H5T_class_t kind = stored >= 0 ? H5Tget_class(stored) : H5T_NO_CLASS;
    const hid_t space = H5Dget_space(set);
    const hssize_t count = space >= 0 ? H5Sget_simple_extent_npoints(space) : -1;
    // The element count comes from the file: without compression the data
    // cannot be larger than the file, and no compression shrinks more than
    // about a thousandfold. So a damaged count is refused before anything is
    // allocated.
    const hid_t plist = H5Dget_create_plist(set);
    const int filters = plist >= 0 ? H5Pget_nfilters(plist) : -1;
    // Without filters, a file of 8000 bytes may hold at most 8000 / 8 = 1000 doubles; with
    // filters, 1024 times as many. If the filter count is unknown the limit is 0, and only an
    // empty dataset passes.
    const uint64_t limit = filters == 0 ? r.fileBytes : filters > 0 ? r.fileBytes * 1024 : 0;
    bool ok = (kind == H5T_INTEGER || kind == H5T_FLOAT) && count >= 0 && uint64_t(count) <= limit / sizeof(T) &&
              (expected == 0 || std::size_t(count) == expected);
    if (ok) {
        out.resize(std::size_t(count));
        // memType has to describe T exactly, because H5Dread fills out with elements of that type,
        // converting from the stored integer or float type.
        ok = count == 0 || H5Dread(set, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) >= 0;
    }
    if (plist >= 0)
        H5Pclose(plist);
    if (space >= 0)
        H5Sclose(space);
    if (stored >= 0)
        H5Tclose(stored);
    H5Dclose(set);
    return ok;
}

// Called before the child is started, so a file of another format gets this plain message and not
// the one about damage.
std::string checkHdf5(const std::string& path)
{
    silenceHdf5();
    if (H5Fis_hdf5(path.c_str()) <= 0)
        return "'" + path + "' is not an HDF5 file";
    return {};
}

// The size is taken here because readArray() checks element counts against it. A directory or pipe
// is refused, as its size would say nothing about its data.
std::string openDump(const std::string& path, Reader& r)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "cannot open '" + path + "'";
    r.fileBytes = uint64_t(info.st_size);
    r.file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (r.file < 0)
        return "cannot open '" + path + "'";
    return {};
}

std::string readFrequencyList(const std::string& path, const std::string& domain, const Reader& r,
                              std::vector<double>& frequencies)
{
    if (domain != "frequency")
        return "'" + path + "' is not a frequency-domain field dump";
    if (!readArray(r, "/frequencies", H5T_NATIVE_DOUBLE, frequencies, 0))
        return "'" + path + "' has no frequency list";
    return {};
}

} // namespace

// Each step runs only while err is still empty, so texts[0] is touched only after readRootTexts()
// has filled it, and this process opens the file only once the child has read the attributes
// without crashing.
std::string readDumpFrequencies(const std::string& path, std::vector<double>& frequencies)
{
    std::string err = checkHdf5(path);
    std::vector<std::string> texts;
    if (err.empty())
        err = readRootTexts(path, {"domain"}, texts);
    Reader r;
    if (err.empty())
        err = openDump(path, r);
    if (err.empty())
        err = readFrequencyList(path, texts[0], r, frequencies);
    return err;
}

// Picks the stored frequency nearest to the wanted one, or the first for a negative value. out is
// assigned only at the end, so an error return leaves it as it was.
std::string readDumpPlane(const std::string& path, double frequency, DumpPlane& out)
{
    std::string err = checkHdf5(path);
    std::vector<std::string> texts;
    if (err.empty())
        err = readRootTexts(path, {"domain", "quantity", "units"}, texts);
    Reader r;
    if (err.empty())
        err = openDump(path, r);
    std::vector<double> frequencies;
    if (err.empty())
        err = readFrequencyList(path, texts[0], r, frequencies);
    if (!err.empty())
        return err;
    if (frequencies.empty())
        return "'" + path + "' holds no frequency";
    DumpPlane p;
    p.quantity = texts[1];
    p.units = texts[2];
    if (p.quantity.empty() || p.units.empty())
        return "'" + path + "' does not name its quantity and units";
    std::vector<double> coords[3];
    const char* axisNames[3] = {"/x", "/y", "/z"};
    for (int a = 0; a < 3; ++a)
        if (!readArray(r, axisNames[a], H5T_NATIVE_DOUBLE, coords[a], 0) || coords[a].empty())
            return "'" + path + "' lacks the coordinates " + std::string(axisNames[a] + 1);
    int flat = -1, flats = 0;
    // Sizes 40, 1, 30 are a plane normal to y; 40, 1, 1 is a line with two flat axes and is
    // refused, as is a full volume with none.
    for (int a = 0; a < 3; ++a)
        if (coords[a].size() == 1)
            flat = a, ++flats;
    if (flats != 1)
        return "'" + path + "' is not a plane (it must be one node thick on exactly one axis)";
    std::size_t k = 0;
    // The strict comparison keeps the earlier entry on a tie. With 1, 2 and 3 GHz stored, a
    // request for 2.4 GHz gives k = 1.
    if (frequency >= 0.0)
        for (std::size_t i = 1; i < frequencies.size(); ++i)
            if (std::fabs(frequencies[i] - frequency) < std::fabs(frequencies[k] - frequency))
                k = i;
    p.frequency = frequencies[k];
    // For a plane normal to y, flat = 1 gives axes 2 and 0, which the swap below turns into u = x
    // and v = z.
    p.axisU = (flat + 1) % 3;
    p.axisV = (flat + 2) % 3;
    // Keep the picture right-handed in the usual way: x before y before z.
    if (p.axisU > p.axisV)
        std::swap(p.axisU, p.axisV);
    p.u = coords[p.axisU];
    p.v = coords[p.axisV];
    // Both factors are at least 1 because empty coordinates were refused above, so nodes is never
    // 0, which readArray() would take as any length.
    std::size_t nodes = 0;
    if (__builtin_mul_overflow(p.u.size(), p.v.size(), &nodes))
        return "'" + path + "' is damaged (its plane is too large)";
    std::vector<float> abs;
    std::vector<uint8_t> metal;
    if (!readArray(r, "/" + p.quantity + "_abs/" + indexName(k), H5T_NATIVE_FLOAT, abs, nodes))
        return "'" + path + "' lacks the magnitude at " + number(p.frequency) + " Hz";
    // The mask is optional: without a usable one the plane counts as free of metal. assign() also
    // overwrites what a failed read may have left.
    if (!readArray(r, "/metal", H5T_NATIVE_UINT8, metal, nodes))
        metal.assign(nodes, 0);
    // Stored x fastest, then y, then z; reorder to u fastest, then v.
    p.magnitude.resize(nodes);
    p.metal.resize(nodes);
    // Steps between neighbours along x, y and z. For sizes 4, 1, 3 they are 1, 4, 4, so i = 2, j =
    // 1 reads element 2 * 1 + 1 * 4 = 6.
    const std::size_t stride[3] = {1, coords[0].size(), coords[0].size() * coords[1].size()};
    for (std::size_t j = 0; j < p.v.size(); ++j)
        for (std::size_t i = 0; i < p.u.size(); ++i) {
            const std::size_t from = i * stride[p.axisU] + j * stride[p.axisV];
            p.magnitude[j * p.u.size() + i] = abs[from];
            p.metal[j * p.u.size() + i] = metal[from];
        }
    out = std::move(p);
    return {};
}
