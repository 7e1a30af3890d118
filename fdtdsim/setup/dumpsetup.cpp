#include "dumpsetup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/statvfs.h>

#include "atomicfile.h"
#include "engine.h"
#include "exitcodes.h"
#include "geometry.h"
#include "h5dump.h"
#include "materials.h"
#include "ranks.h"
#include "runcontrol.h"
#include "simulation.h"

namespace {

const char* quantityText(DumpQuantity q)
{
    return q == DumpQuantity::Electric ? "E" : q == DumpQuantity::Magnetic ? "H" : "J";
}

// The rest of the line (blanks allowed), without its line feed; the
// position after the line feed or at the end of the text.
char* restOfLine(char* p, std::string& out)
{
    char* lf = std::strchr(p, '\n');
    out.assign(p, lf ? lf : p + std::strlen(p));
    return lf ? lf + 1 : p + std::strlen(p);
}

char* badLine(std::size_t line, const char* what, int& code)
{
    std::fprintf(stderr, "ERROR: Line %zu: bad Dump line: %s.\n", line, what);
    code = kBadDumpLine;
    return nullptr;
}

// One byte per node of the region: 1 where a metal shape holds the node.
std::vector<uint8_t> metalMask(const Simulation& sim, const unsigned lo[3], const unsigned hi[3])
{
    std::vector<const GeoObject*> metals;
    for (const MatMaterial* m : sim.geometry.materials)
        if (m->kind & 2)
            for (const GeoObject* s : m->shapes)
                metals.push_back(s);
    const FdtdEngine& e = *sim.engine;
    std::vector<uint8_t> mask;
    for (unsigned z = lo[2]; z <= hi[2]; ++z)
        for (unsigned y = lo[1]; y <= hi[1]; ++y)
            for (unsigned x = lo[0]; x <= hi[0]; ++x) {
                const double p[3] = {e.lines[0][x], e.lines[1][y], e.lines[2][z]};
                uint8_t inside = 0;
                for (const GeoObject* s : metals)
                    if (s->isInside(p)) {
                        inside = 1;
                        break;
                    }
                mask.push_back(inside);
            }
    return mask;
}

std::string megabytes(uint64_t bytes)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MB", double(bytes) / 1e6);
    return b;
}

} // namespace

char* parseDumpLine(char* p, std::size_t line, const FdtdEngine& engine, DumpRequest& out, int& code)
{
    DumpRequest r;
    if ((p[0] == 'E' || p[0] == 'H' || p[0] == 'J') && p[1] == ' ')
        r.quantity = p[0] == 'E' ? DumpQuantity::Electric
                                 : p[0] == 'H' ? DumpQuantity::Magnetic : DumpQuantity::SurfaceCurrent;
    else
        return badLine(line, "the quantity must be E, H or J", code);
    p += 2;
    if (std::strncmp(p, "every ", 6) == 0) {
        char* end;
        const unsigned long every = std::strtoul(p + 6, &end, 10);
        if (end == p + 6 || *end != ' ' || every == 0 || every > 0xffffffffUL)
            return badLine(line, "'every' needs a step count of at least 1", code);
        r.every = uint32_t(every);
        p = end + 1;
    } else if (std::strncmp(p, "at ", 3) == 0) {
        p += 3;
        for (;;) {
            char* end;
            const double f = std::strtod(p, &end);
            if (end == p) {
                std::fprintf(stderr, "ERROR: Line %zu: the Dump line names %s frequency.\n", line,
                             r.frequencies.empty() ? "no" : "an unreadable");
                code = kBadDumpFrequency;
                return nullptr;
            }
            if (!std::isfinite(f) || f <= 0.0) {
                std::fprintf(stderr, "ERROR: Line %zu: the Dump frequency %g is not a positive frequency.\n", line, f);
                code = kBadDumpFrequency;
                return nullptr;
            }
            r.frequencies.push_back(f);
            p = end + 1;
            if (*end == ' ')
                break;
            if (*end != ',')
                return badLine(line, "frequencies are separated by commas and end with a blank", code);
        }
    } else {
        return badLine(line, "after the quantity comes 'every N' or 'at f1,f2,...'", code);
    }
    r.line = line;
    double* corner[2] = {r.first, r.second};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k) {
            // strtod would skip a line feed and read on into the next line.
            char* end = p;
            if (*p != '\n')
                corner[c][k] = std::strtod(p, &end);
            if (end == p || *end == 0 || !std::isfinite(corner[c][k]))
                return badLine(line, "two corners x1,y1,z1 x2,y2,z2 are needed", code);
            if (*end == '\n')
                return badLine(line, c == 1 && k == 2 ? "the file name is missing"
                                                      : "two corners x1,y1,z1 x2,y2,z2 are needed",
                               code);
            p = end + 1;
        }
    p = restOfLine(p, r.path);
    if (r.path.empty())
        return badLine(line, "the file name is missing", code);

    const char* axes = "xyz";
    for (int k = 0; k < 3; ++k) {
        const double lo = engine.lines[k].front(), hi = engine.lines[k].back();
        const double slack = 1e-9 * (hi - lo);
        for (int c = 0; c < 2; ++c)
            if (corner[c][k] < lo - slack || corner[c][k] > hi + slack) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: the Dump region for '%s' leaves the domain: %c = %g is outside %g ... %g.\n",
                             line, r.path.c_str(), axes[k], corner[c][k], lo, hi);
                code = kDumpOutsideDomain;
                return nullptr;
            }
    }
    unsigned lo[3], hi[3];
    dumpRange(engine, r, lo, hi);
    int flat = 0;
    for (int k = 0; k < 3; ++k)
        flat += lo[k] == hi[k];
    if (r.quantity == DumpQuantity::SurfaceCurrent && flat != 1) {
        std::fprintf(stderr, "ERROR: Line %zu: the J dump '%s' needs a plane: one axis of its region must snap to a "
                             "single mesh line and the two others to more than one.\n",
                     line, r.path.c_str());
        code = kDumpOutsideDomain;
        return nullptr;
    }
    out = std::move(r);
    return p;
}

char* parseSignalsLine(char* p, std::size_t line, std::string& path, int& code)
{
    p = restOfLine(p, path);
    if (path.empty()) {
        std::fprintf(stderr, "ERROR: Line %zu: bad Signals line: the file name is missing.\n", line);
        code = kBadDumpLine;
        return nullptr;
    }
    return p;
}

void dumpRange(const FdtdEngine& engine, const DumpRequest& r, unsigned lo[3], unsigned hi[3])
{
    for (unsigned k = 0; k < 3; ++k) {
        lo[k] = engine.nearestNode(k, std::fmin(r.first[k], r.second[k]));
        hi[k] = engine.nearestNode(k, std::fmax(r.first[k], r.second[k]));
    }
}

uint64_t freeDiskBytes(const std::string& path)
{
    struct statvfs s;
    if (statvfs(temporaryFolderFor(path).c_str(), &s) != 0)
        return 0;
    return uint64_t(s.f_bavail) * s.f_frsize;
}

uint64_t freeMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return 0;
}

namespace {

// One file the run writes, and how a message names it.
struct RunOutput {
    std::string path;
    std::string what; // "the dump file 'e.h5'"
    std::size_t line; // of its Dump line; 0 for the Sim and Signals lines
};

std::string named(const RunOutput& o, bool withLine)
{
    return withLine && o.line ? o.what + " on line " + std::to_string(o.line) : o.what;
}

int collision(const RunOutput& o, const std::string& other)
{
    std::string text = o.line ? "Line " + std::to_string(o.line) + ": " + o.what : o.what;
    if (!o.line)
        text[0] = char(std::toupper((unsigned char)text[0]));
    std::fprintf(stderr, "ERROR: %s is %s; one would overwrite the other.\n", text.c_str(), other.c_str());
    return kOutputCollision;
}

} // namespace

int checkOutputCollisions(const Simulation& sim, const std::string& input)
{
    std::vector<RunOutput> outputs;
    outputs.push_back({sim.results.fileName, "the output file '" + sim.results.fileName + "' on the Sim line", 0});
    for (const DumpRequest& r : sim.dumpRequests) {
        const std::string xmf = xdmfPathFor(r.path);
        outputs.push_back({r.path, "the dump file '" + r.path + "'", r.line});
        outputs.push_back({xmf, "the descriptor '" + xmf + "' of the dump file '" + r.path + "'", r.line});
    }
    if (!sim.signalsPath.empty())
        outputs.push_back({sim.signalsPath, "the signal file '" + sim.signalsPath + "' on the Signals line", 0});
    // The result file against the input has its own status, checked before.
    for (std::size_t j = 1; j < outputs.size(); ++j)
        if (sameFile(input, outputs[j].path))
            return collision(outputs[j], "the input file");
    for (std::size_t j = 1; j < outputs.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (sameOutput(outputs[i].path, outputs[j].path))
                return collision(outputs[j], "also " + named(outputs[i], true));
    return 0;
}

int addOutputs(Simulation& sim)
{
    FdtdEngine& e = *sim.engine;
    const uint32_t batch = batchLength(sim.excitation->nyquistSteps, sim.samplesPerNyquist);
    uint64_t memory = 0;
    const bool limited = sim.maxPeriods != 0;
    for (const DumpRequest& r : sim.dumpRequests) {
        unsigned lo[3], hi[3];
        dumpRange(e, r, lo, hi);
        auto dump = std::make_unique<FieldDump>(&e, r.quantity, lo, hi, r.every, r.frequencies);
        // Samples are taken at the sampling points only, so neither more
        // than one per batch nor more than one per `every` steps.
        uint64_t samples = 1;
        if (r.every) {
            if (limited) {
                const uint64_t steps = uint64_t(sim.maxSteps) + batch;
                samples = std::min(steps / r.every, steps / (batch ? batch : 1)) + 2;
            } else {
                std::fprintf(stderr, "WARNING: The run has no step limit (maxPeriods 0): the size of the time dump "
                                     "'%s' is checked for one sample only.\n",
                             r.path.c_str());
            }
        }
        // Rank 0 writes the files and holds what they need in memory; the
        // others only send their planes' values.
        if (!Ranks::root()) {
            dump->prepareReads();
            e.probes.push_back(std::move(dump));
            continue;
        }
        // A missing folder would otherwise show as a disk without space.
        const std::string reason = checkCreatable(r.path);
        if (!reason.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the dump file '%s' before the run: %s.\n", r.path.c_str(),
                         reason.c_str());
            return kDumpNotWritable;
        }
        const uint64_t disk = dump->diskBytes(samples);
        const uint64_t free = freeDiskBytes(r.path);
        if (disk > free) {
            std::fprintf(stderr, "ERROR: The %s dump '%s' would need about %s on the disk, but %s are free.\n",
                         quantityText(r.quantity), r.path.c_str(), megabytes(disk).c_str(), megabytes(free).c_str());
            return kDumpTooLarge;
        }
        memory += dump->memoryBytes();
        const uint64_t available = freeMemoryBytes();
        if (available && memory > available) {
            std::fprintf(stderr, "ERROR: The dumps would need about %s of memory, but only %s are available.\n",
                         megabytes(memory).c_str(), megabytes(available).c_str());
            return kDumpTooLarge;
        }
        const std::string err = dump->open(r.path, metalMask(sim, lo, hi));
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the dump file before the run: %s.\n", err.c_str());
            return kDumpNotWritable;
        }
        if (verbose >= 0)
            std::printf("Dump %s %u/%u, %u/%u, %u/%u into '%s'\n", quantityText(r.quantity), lo[0], hi[0], lo[1],
                        hi[1], lo[2], hi[2], r.path.c_str());
        sim.outputs.push_back(dump.get());
        e.probes.push_back(std::move(dump));
    }
    if (!sim.signalsPath.empty()) {
        std::vector<const VoltageProbe*> ports(sim.results.ports.size());
        for (const VoltageProbe* p : sim.results.ports)
            ports[std::size_t(p->number - 1)] = p;
        auto signals = std::make_unique<PortSignals>(&e, ports, sim.results.excitedCurrent);
        const std::string err = Ranks::root() ? signals->open(sim.signalsPath) : std::string();
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the signal file '%s' before the run: %s.\n",
                         sim.signalsPath.c_str(), err.c_str());
            return kDumpNotWritable;
        }
        if (Ranks::root())
            sim.outputs.push_back(signals.get());
        e.probes.push_back(std::move(signals));
    }
    return 0;
}
