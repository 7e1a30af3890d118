// A LinePort in the grid: its feed, a lumped port spread across the
// strip's width, and the voltage paths and current loops of its three
// measuring planes.
#include <cmath>
#include <cstdio>
#include <memory>

#include "electric.h"
#include "engine.h"
#include "exitcodes.h"
#include "lineport.h"
#include "lineprobes.h"
#include "lineports.h"
#include "probes.h"
#include "resultwriter.h"
#include "verbose.h"

namespace {

const char kAxis[3] = {'x', 'y', 'z'};

int refusePlace(int& status, std::size_t line, const char* why)
{
    std::fprintf(stderr, "ERROR: Line %zu: the LinePort %s.\n", line, why);
    status = kBadLinePortPlace;
    return 0;
}

} // namespace

ElectricElement* placeLinePort(const LinePortLine& l, FdtdEngine* engine, ResultWriter* results,
                               Excitation* excitation, int& status)
{
    const std::size_t at = l.line.number;
    const unsigned u = (unsigned)l.lineAxis, va = (unsigned)l.voltageAxis, w = 3 - u - va;
    const std::vector<double>& nodes = engine->line(u);
    const double feed = (l.first[u] + l.second[u]) / 2;

    // The three voltage planes on nodes, equally spaced, an odd number of
    // cells apart so that the current planes half-way fall on H planes.
    const double centreAt = feed + l.lineSign * l.probe;
    const int c = (int)engine->nearestNode(u, centreAt);
    int k = 1;
    if (l.spacing) {
        const int n = (int)engine->nearestNode(u, centreAt + *l.spacing);
        k = n - c;
        if (k < 1) {
            refusePlace(status, at, "probe spacing is below one cell");
            return nullptr;
        }
    }
    // Not into the absorbing layers added outside the given mesh.
    const int first = (int)engine->addedCells(2 * u), last = (int)nodes.size() - 1 - (int)engine->addedCells(2 * u + 1);
    if (c - k < first || c + k > last) {
        refusePlace(status, at, "probe planes leave the mesh");
        return nullptr;
    }
    if (k % 2 == 0) {
        std::fprintf(stderr,
                     "ERROR: Line %zu: the LinePort probe spacing is %d cells; it must be an odd number of cells, so "
                     "that the current planes half-way lie where the grid has H.\n",
                     at, k);
        status = kBadLinePortPlace;
        return nullptr;
    }
    const double d = nodes[c] - nodes[c - k];
    if (std::fabs((nodes[c + k] - nodes[c]) - d) > 1e-9 * d) {
        std::fprintf(stderr,
                     "ERROR: Line %zu: the LinePort probe planes at %c = %g, %g and %g m are not equally spaced; the "
                     "mesh must be uniform there.\n",
                     at, kAxis[u], nodes[c - k], nodes[c], nodes[c + k]);
        status = kBadLinePortPlace;
        return nullptr;
    }
    // The first plane must lie beyond the feed.
    if (l.lineSign * (nodes[c - l.lineSign * k] - feed) <= 0) {
        refusePlace(status, at, "probe planes reach the feed");
        return nullptr;
    }

    // The feed: a lumped port across the strip, polarised from the
    // reference conductor to the strip.
    ElectricLine feedLine;
    feedLine.port = l.port;
    feedLine.code = (uint32_t)(va + (l.voltageSign > 0 ? 0 : 4));
    feedLine.resistance = feedResistance(l);
    feedLine.first = l.first;
    feedLine.second = l.second;
    feedLine.line = l.line;
    auto element = std::make_unique<ElectricElement>();
    if (!element->place(feedLine, engine, results, excitation)) {
        status = -105;
        return nullptr;
    }

    const double vLo = std::fmin(l.first[va], l.second[va]), vHi = std::fmax(l.first[va], l.second[va]);
    const double wLo = std::fmin(l.first[w], l.second[w]), wHi = std::fmax(l.first[w], l.second[w]);
    const double strip = l.voltageSign > 0 ? vHi : vLo;
    LinePortProbes probes;
    probes.port = l.port;
    // The probe sums E along +axis: minus the voltage of the upper end.
    probes.vSign = l.voltageSign > 0 ? -1.0 : 1.0;
    probes.iSign = l.lineSign;
    probes.spacing = d;
    probes.reference = l.reference;
    // Positions along u, counted from the feed in the line's direction.
    const double centre = l.lineSign * (nodes[c] - feed);
    probes.toReference = l.shift - centre;
    for (int p = 0; p < 3; ++p) {
        // u = -d, 0, +d: along the line's direction.
        const double x = nodes[c + l.lineSign * (p - 1) * k];
        double a[3], b[3];
        a[u] = b[u] = x;
        a[w] = b[w] = (wLo + wHi) / 2;
        a[va] = vLo;
        b[va] = vHi;
        auto owned = std::make_unique<LineVoltageProbe>(engine, results->frequencies);
        owned->number = l.port;
        owned->setPosition(a, b);
        probes.v[p] = owned.get();
        engine->probes.push_back(std::move(owned));
    }
    for (int p = 0; p < 2; ++p) {
        const double x = (nodes[c] + nodes[c + l.lineSign * (2 * p - 1) * k]) / 2;
        double a[3], b[3];
        a[u] = b[u] = x;
        a[w] = wLo;
        b[w] = wHi;
        a[va] = b[va] = strip;
        auto owned = std::make_unique<LineCurrentProbe>(engine, results->frequencies);
        owned->number = l.port;
        owned->axis = (int32_t)u;
        CurrentProbe* current = owned.get();
        engine->probes.push_back(std::move(owned));
        if (!current->setPosition(a, b)) {
            refusePlace(status, at, "current loops would leave the grid");
            return nullptr;
        }
        probes.i[p] = current;
    }
    results->linePorts.push_back(probes);
    if (verbose >= 0)
        std::printf("LinePort %d: probes at %c = %g, %g, %g m (spacing %g m), reference plane %g m from the feed\n",
                    l.port, kAxis[u], nodes[c - k], nodes[c], nodes[c + k], d, l.shift);
    return element.release();
}
