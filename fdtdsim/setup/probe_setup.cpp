// Construction and placement of the port probes; sampling lives with the
// time loop.
#include <cstdio>

#include "engine.h"
#include "probes.h"

// Places the port probes on the grid by turning two coordinate triples into an index range lo to
// hi per axis. The base setPosition picks nodes, or cells when halfStep is set, and accepts every
// position. The CurrentProbe version starts from cells, widens the range where a cell centre lies
// inside the given points, and returns false when that leaves the grid.
Probe::Probe(FdtdEngine* engine) : engine(engine) {}

Probe::~Probe() = default;

bool Probe::setPosition(const double first[3], const double second[3])
{
    if (verbose > 0)
        std::printf("VoltProbe %d %g,%g,%g %g,%g,%g\n", number, first[0], first[1], first[2], second[0],
                    second[1], second[2]);
    for (unsigned c = 0; c < 3; ++c) {
        lo[c] = halfStep ? engine->cellOf(c, first[c]) : engine->nearestNode(c, first[c]);
        hi[c] = halfStep ? engine->cellOf(c, second[c]) : engine->nearestNode(c, second[c]);
    }
    return true;
}

VoltageProbe::VoltageProbe(FdtdEngine* engine, const std::vector<double>& frequencies)
    : Probe(engine), frequencies(frequencies), spectrum(frequencies.size())
{
}

VoltageProbe::~VoltageProbe() = default;

CurrentProbe::CurrentProbe(FdtdEngine* engine, const std::vector<double>& frequencies)
    : VoltageProbe(engine, frequencies)
{
    halfStep = 1;
}

namespace {

// Centre of cell i; the last cell repeats the one before it.
double cellCentre(const FdtdEngine& e, unsigned axis, unsigned i)
{
    const double* l = e.lines[axis];
    if (i + 1 < e.n[axis])
        return (l[i] + l[i + 1]) / 2;
    // With lines at 0, 1 and 3 the centres are 0.5 and 2, and index 2 yields 3 + 1 = 4. Reading
    // l[i - 1] needs at least two nodes on the axis.
    return l[i] + (l[i] - l[i - 1]) / 2;
}

} // namespace

bool CurrentProbe::setPosition(const double first[3], const double second[3])
{
    if (verbose > 0)
        std::printf("CurrProbe %d %g,%g,%g %g,%g,%g\n", number, first[0], first[1], first[2], second[0],
                    second[1], second[2]);
    // Signed work copies: the loop may reach out past the outermost cells,
    // which is refused instead of wrapping around.
    long l[3], h[3];
    for (unsigned c = 0; c < 3; ++c) {
        l[c] = engine->cellOf(c, first[c]);
        h[c] = engine->cellOf(c, second[c]);
    }
    for (unsigned c = 0; c < 3; ++c) {
        // On unit cells, a span from 1.2 to 3.7 in cells 1 and 3 grows to 0 and 4, since the
        // centres 1.5 and 3.5 lie inside it.
        if (h[c] > l[c]) {
            if (cellCentre(*engine, c, (unsigned)l[c]) > first[c])
                --l[c];
            if (second[c] > cellCentre(*engine, c, (unsigned)h[c]))
                ++h[c];
        }
    }
    for (unsigned c = 0; c < 3; ++c) {
        if ((int)c == axis || first[c] != second[c])
            continue;
        if (cellCentre(*engine, c, (unsigned)l[c]) > first[c])
            --l[c];
        // l may be -1 by now; cast to unsigned it would index far beyond the lines.
        if (l[c] >= 0 && first[c] > cellCentre(*engine, c, (unsigned)l[c]))
            ++h[c];
    }
    for (unsigned c = 0; c < 3; ++c) {
        if (l[c] < 0 || h[c] > (long)engine->n[c] - 1)
            return false;
        lo[c] = (uint32_t)l[c];
        hi[c] = (uint32_t)h[c];
    }
    return true;
}
