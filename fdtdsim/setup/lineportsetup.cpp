// A LinePort in the grid: its feed, a lumped port spread across the
// strip's width, and the voltage paths and current loops of its three
// measuring planes.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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

// Where a port's voltage path, current loop and feed lie across the line.
struct CrossSection {
    double vFrom = 0, vTo = 0;     // the voltage path along the voltage axis, in the box's middle
    double vSign = 1;              // physical voltage = vSign * the path's sum of E
    double loop[2][2] = {};        // the loop's box: [voltage axis, third axis][low, high]
    std::vector<ElectricElement::Part> parts; // the feed; empty: the port's box
};

ElectricElement::Part part(const LinePortLine& l, int along, float sign, unsigned a1, double lo1, double hi1,
                           unsigned a2, double lo2, double hi2)
{
    ElectricElement::Part p{};
    const unsigned u = (unsigned)l.lineAxis;
    p.lo[u] = std::fmin(l.first[u], l.second[u]);
    p.hi[u] = std::fmax(l.first[u], l.second[u]);
    p.lo[a1] = lo1;
    p.hi[a1] = hi1;
    p.lo[a2] = lo2;
    p.hi[a2] = hi2;
    p.direction = along;
    p.sign = sign;
    return p;
}

// Stripline, coplanar waveguide and coax: the box read by the kind, the
// conductors' faces on grid nodes. False after an "ERROR:" line.
bool crossSection(const LinePortLine& l, const FdtdEngine& e, CrossSection& x, int& status)
{
    const std::size_t at = l.line.number;
    const unsigned va = (unsigned)l.voltageAxis, w = 3 - (unsigned)l.lineAxis - va;
    const auto node = [&](unsigned axis, double v) { return e.line(axis)[e.nearestNode(axis, v)]; };
    const auto index = [&](unsigned axis, double v) { return (long)e.nearestNode(axis, v); };
    const double vLo = std::fmin(l.first[va], l.second[va]), vHi = std::fmax(l.first[va], l.second[va]);
    const double wLo = std::fmin(l.first[w], l.second[w]), wHi = std::fmax(l.first[w], l.second[w]);
    const bool up = l.voltageSign > 0;
    if (l.kind == "stripline") {
        // The strip half-way between the grounds, fed to both: a feed to one
        // ground alone drives the mode between the grounds as well.
        const double strip = node(va, (vLo + vHi) / 2);
        if (index(va, strip) <= index(va, vLo) || index(va, strip) >= index(va, vHi)) {
            refusePlace(status, at, "stripline's strip lies less than one cell from a ground");
            return false;
        }
        x.vFrom = up ? vLo : strip;
        x.vTo = up ? strip : vHi;
        x.vSign = up ? -1.0 : 1.0;
        x.loop[0][0] = x.loop[0][1] = strip;
        x.loop[1][0] = wLo;
        x.loop[1][1] = wHi;
        x.parts.push_back(part(l, (int)va, 1.0f, va, vLo, strip, w, wLo, wHi));
        x.parts.push_back(part(l, (int)va, -1.0f, va, strip, vHi, w, wLo, wHi));
        return true;
    }
    const double g = *l.gap;
    if (l.kind == "cpw" || l.kind == "cpwg") {
        // Both slots driven, with opposite fields: the even mode of the two
        // slots is the coplanar line's, the odd one a slot-line mode.
        const double s1 = node(va, vLo + g), s2 = node(va, vHi - g);
        if (index(va, s1) <= index(va, vLo) || index(va, s2) >= index(va, vHi)) {
            refusePlace(status, at, "coplanar slots are narrower than one cell");
            return false;
        }
        if (index(va, s2) <= index(va, s1)) {
            refusePlace(status, at, "coplanar centre strip is narrower than one cell");
            return false;
        }
        x.vFrom = up ? vLo : s2;
        x.vTo = up ? s1 : vHi;
        x.vSign = up ? -1.0 : 1.0;
        x.loop[0][0] = s1;
        x.loop[0][1] = s2;
        x.loop[1][0] = wLo;
        x.loop[1][1] = wHi;
        x.parts.push_back(part(l, (int)va, 1.0f, va, vLo, s1, w, wLo, wHi));
        x.parts.push_back(part(l, (int)va, -1.0f, va, s2, vHi, w, wLo, wHi));
        return true;
    }
    // Coax: the box is the inner conductor, its faces g from the outer's.
    const double o[2][2] = {{vLo - g, vHi + g}, {wLo - g, wHi + g}};
    const unsigned axes[2] = {va, w};
    for (int k = 0; k < 2; ++k) {
        const std::vector<double>& n = e.line(axes[k]);
        if (o[k][0] < n.front() || o[k][1] > n.back()) {
            refusePlace(status, at, "coaxial outer conductor lies outside the grid");
            return false;
        }
        const double lo = k ? wLo : vLo, hi = k ? wHi : vHi;
        if (index(axes[k], o[k][0]) >= index(axes[k], lo) || index(axes[k], o[k][1]) <= index(axes[k], hi)) {
            refusePlace(status, at, "coaxial gap is narrower than one cell");
            return false;
        }
    }
    x.vFrom = up ? o[0][0] : vHi;
    x.vTo = up ? vLo : o[0][1];
    x.vSign = up ? -1.0 : 1.0;
    x.loop[0][0] = vLo;
    x.loop[0][1] = vHi;
    x.loop[1][0] = wLo;
    x.loop[1][1] = wHi;
    // Radially on all four sides: the field points outward on each.
    x.parts.push_back(part(l, (int)va, 1.0f, va, o[0][0], vLo, w, wLo, wHi));
    x.parts.push_back(part(l, (int)va, -1.0f, va, vHi, o[0][1], w, wLo, wHi));
    x.parts.push_back(part(l, (int)w, 1.0f, w, o[1][0], wLo, va, vLo, vHi));
    x.parts.push_back(part(l, (int)w, -1.0f, w, wHi, o[1][1], va, vLo, vHi));
    return true;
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

    const double vLo = std::fmin(l.first[va], l.second[va]), vHi = std::fmax(l.first[va], l.second[va]);
    const double wLo = std::fmin(l.first[w], l.second[w]), wHi = std::fmax(l.first[w], l.second[w]);
    CrossSection x;
    if (l.kind == "microstrip") {
        x.vFrom = vLo;
        x.vTo = vHi;
        x.vSign = l.voltageSign > 0 ? -1.0 : 1.0;
        x.loop[0][0] = x.loop[0][1] = l.voltageSign > 0 ? vHi : vLo;
        x.loop[1][0] = wLo;
        x.loop[1][1] = wHi;
    } else if (!crossSection(l, *engine, x, status))
        return nullptr;

    // The feed: a lumped port across the strip, polarised from the
    // reference conductor to the strip.
    ElectricLine feedLine;
    feedLine.port = l.port;
    feedLine.code = (uint32_t)(va + (l.voltageSign > 0 ? 0 : 4));
    feedLine.resistance = feedResistance(l);
    feedLine.first = l.first;
    feedLine.second = l.second;
    if (!x.parts.empty())
        for (int k = 0; k < 3; ++k) {
            feedLine.first[k] = x.parts[0].lo[k];
            feedLine.second[k] = x.parts[0].hi[k];
        }
    feedLine.line = l.line;
    auto element = std::make_unique<ElectricElement>();
    if (!element->place(feedLine, engine, results, excitation)) {
        status = -105;
        return nullptr;
    }
    if (!x.parts.empty()) {
        // Every part gets its share of R, so that they are R in parallel.
        for (ElectricElement::Part& part : x.parts)
            part.resistance = feedResistance(l) * (double)x.parts.size();
        element->parts = x.parts;
        if (l.port == 1)
            element->drive(*excitation);
    }

    LinePortProbes probes;
    probes.port = l.port;
    // The probe sums E along +axis: minus the voltage of the upper end.
    probes.vSign = x.vSign;
    probes.iSign = l.lineSign;
    probes.spacing = d;
    probes.reference = l.reference;
    // Positions along u, counted from the feed in the line's direction.
    const double centre = l.lineSign * (nodes[c] - feed);
    probes.toReference = l.shift - centre;
    for (int p = 0; p < 3; ++p) {
        // u = -d, 0, +d: along the line's direction.
        const double at = nodes[c + l.lineSign * (p - 1) * k];
        double a[3], b[3];
        a[u] = b[u] = at;
        a[w] = b[w] = (wLo + wHi) / 2;
        a[va] = x.vFrom;
        b[va] = x.vTo;
        auto owned = std::make_unique<LineVoltageProbe>(engine, results->frequencies);
        owned->number = l.port;
        owned->setPosition(a, b);
        probes.v[p] = owned.get();
        engine->probes.push_back(std::move(owned));
    }
    for (int p = 0; p < 2; ++p) {
        const double at = (nodes[c] + nodes[c + l.lineSign * (2 * p - 1) * k]) / 2;
        double a[3], b[3];
        a[u] = b[u] = at;
        a[w] = x.loop[1][0];
        b[w] = x.loop[1][1];
        a[va] = x.loop[0][0];
        b[va] = x.loop[0][1];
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
