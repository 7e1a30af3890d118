/*
 * Reads Dump and Signals lines, turns requested boxes into node ranges, reports free disk and
 * memory, and finds outputs that share a file. The line parsers take the text behind the keyword
 * and return the start of the next line, or null with a message printed and the code set. Dump
 * regions are checked against the mesh lines while parsing; dumpRange later snaps the same corners
 * through the engine. The collision check needs the complete list of requests.
 */
#include "dumpsetup.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/statvfs.h>

#include "atomicfile.h"
#include "engine.h"
#include "exitcodes.h"

namespace {

// The rest of the line (blanks allowed), without its line feed; the
// position after the line feed or at the end of the text.
char* restOfLine(char* p, std::string& out)
{
    char* lf = std::strchr(p, '\n');
    out.assign(p, lf ? lf : p + std::strlen(p));
    return lf ? lf + 1 : p + std::strlen(p);
}

// Returns null so that a parser can print, set the code and leave in one return statement.
char* badLine(std::size_t line, const char* what, int& code)
{
    std::fprintf(stderr, "ERROR: Line %zu: bad Dump line: %s.\n", line, what);
    code = kBadDumpLine;
    return nullptr;
}

// The node nearest to v, as the engine's grid query finds it.
unsigned nearestLine(const std::vector<double>& l, double v)
{
    const std::size_t count = l.size();
    if (count <= 1)
        return 0;
    for (std::size_t i = 0; i + 1 < count; ++i)
        if ((l[i] + l[i + 1]) / 2 >= v)
            return (unsigned)i;
    return (unsigned)(count - 1);
}

} // namespace

// Fills a local DumpLine and moves it to out at the very end, so a refused line leaves out
// untouched. Every axis of the grid must hold at least one line, because its front and back are
// read.
char* parseDumpLine(char* p, std::size_t line, const std::array<std::vector<double>, 3>& grid, DumpLine& out,
                    int& code)
{
    DumpLine r;
    if ((p[0] == 'E' || p[0] == 'H' || p[0] == 'J') && p[1] == ' ')
        r.quantity = p[0];
    else
        return badLine(line, "the quantity must be E, H or J", code);
    p += 2;
    if (std::strncmp(p, "every ", 6) == 0) {
        char* end;
        const unsigned long every = std::strtoul(p + 6, &end, 10);
        // The upper limit keeps the cast to 32 bits exact. Zero is refused because an every of 0
        // stands for the frequency domain in DumpRequest.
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
            // A blank closes the list and a comma continues it: "1e9,2e9 " yields two frequencies
            // and leaves p at the first corner.
            if (*end == ' ')
                break;
            if (*end != ',')
                return badLine(line, "frequencies are separated by commas and end with a blank", code);
        }
    } else {
        return badLine(line, "after the quantity comes 'every N' or 'at f1,f2,...'", code);
    }
    r.line.number = line;
    double* corner[2] = {r.first.data(), r.second.data()};
    // Six numbers, each followed by one separator that is skipped whatever it is. A line feed
    // straight after the sixth means that no file name follows, which gets its own message.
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
        const double lo = grid[k].front(), hi = grid[k].back();
        // Forgives rounding in corners written on the boundary: on an axis from 0 to 0.1 a corner
        // may lie 1e-10 outside.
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
    // Counts the axes on which both corners snap to the same line. A J dump needs exactly one: 0
    // is a volume, 2 a line and 3 a point. E and H take any of these.
    int flat = 0;
    for (unsigned k = 0; k < 3; ++k)
        flat += nearestLine(grid[k], std::fmin(r.first[k], r.second[k])) ==
                nearestLine(grid[k], std::fmax(r.first[k], r.second[k]));
    if (r.quantity == 'J' && flat != 1) {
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

// The corners may come in any order; taking the smaller and the larger per axis keeps lo at or
// below hi. Both ends are included in the range.
void dumpRange(const FdtdEngine& engine, const DumpRequest& r, unsigned lo[3], unsigned hi[3])
{
    for (unsigned k = 0; k < 3; ++k) {
        lo[k] = engine.nearestNode(k, std::fmin(r.first[k], r.second[k]));
        hi[k] = engine.nearestNode(k, std::fmax(r.first[k], r.second[k]));
    }
}

// Counts the blocks open to unprivileged users, in units of f_frsize, on the file system of the
// folder that temporaryFolderFor returns. A result of 0 can mean a full disk or a failed query.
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
    // Reads the table as triples of key, number and unit, so it depends on the lines before
    // MemAvailable all having a unit. The number is in units of 1024 bytes.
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

// Without a line number the text starts with the lower-case description, so its first letter is
// raised to open the sentence.
int collision(const RunOutput& o, const std::string& other)
{
    std::string text = o.line ? "Line " + std::to_string(o.line) + ": " + o.what : o.what;
    if (!o.line)
        text[0] = char(std::toupper((unsigned char)text[0]));
    std::fprintf(stderr, "ERROR: %s is %s; one would overwrite the other.\n", text.c_str(), other.c_str());
    return kOutputCollision;
}

} // namespace

int checkOutputCollisions(const std::string& resultFile, const std::vector<DumpRequest>& dumps,
                          const std::string& signalsPath, const std::string& input)
{
    // The result file must stay at index 0: the loop against the input starts at 1 to leave it
    // out.
    std::vector<RunOutput> outputs;
    outputs.push_back({resultFile, "the output file '" + resultFile + "' on the Sim line", 0});
    for (const DumpRequest& r : dumps) {
        const std::string xmf = xdmfPathFor(r.path);
        outputs.push_back({r.path, "the dump file '" + r.path + "'", r.line});
        outputs.push_back({xmf, "the descriptor '" + xmf + "' of the dump file '" + r.path + "'", r.line});
    }
    if (!signalsPath.empty())
        outputs.push_back({signalsPath, "the signal file '" + signalsPath + "' on the Signals line", 0});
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
