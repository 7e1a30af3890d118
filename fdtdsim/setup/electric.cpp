// "Electric" lines: ports with their probes, lumped resistors, capacitors and
// shorts, and their stamping into the per-edge circuit values.
#include "electric.h"

#include <cstdio>
#include <memory>

#include "engine.h"
#include "excitation.h"
#include "circuitvalues.h"
#include "materials.h"
#include "probes.h"
#include "resultwriter.h"

// Sums the box as a network: the edges of one layer across a are in parallel (S), the layers along
// a in series (1 / S). On a mesh of unit cells, 2 layers of 3 edges give S = 3 and F = 2/3. Along
// a the range counts edges and leaves out to[a]; across it counts nodes and includes the end.
// Equal ends along a give 0.
double boxFillFactor(const FdtdEngine& e, unsigned a, unsigned b, unsigned c, const unsigned from[3],
                     const unsigned to[3])
{
    double F = 0;
    for (unsigned i = from[a]; i < to[a]; ++i) {
        double S = 0;
        for (unsigned j = from[b]; j <= to[b]; ++j)
            for (unsigned k = from[c]; k <= to[c]; ++k)
                S += e.dualWidth(b, (int)j) * e.dualWidth(c, (int)k) / e.primaryLength(a, (int)i);
        F += 1 / S;
    }
    return F;
}

// Takes over one parsed line: sorts its corners, keeps its values and, for a port, registers the
// probes. Port 1 also sets the excitation box and gets the current probe. Returns false only when
// that probe cannot be placed.
bool ElectricElement::place(const ElectricLine& in, FdtdEngine* engine, ResultWriter* results, Excitation* excitation)
{
    const long port = in.port;
    const unsigned long code = in.code;
    // Absent values become -1 because 0 has a meaning of its own: stampBox turns a resistance of 0
    // into a short.
    value1 = in.resistance ? *in.resistance : -1;
    value2 = in.capacitance ? *in.capacitance : -1;
    for (int k = 0; k < 3; ++k) {
        lo[k] = in.first[k];
        hi[k] = in.second[k];
    }
    for (int k = 0; k < 3; ++k)
        if (lo[k] > hi[k]) {
            const double t = lo[k];
            lo[k] = hi[k];
            hi[k] = t;
        }
    if (verbose >= 1)
        std::printf("Electric %d %d %g %g # %g,%g,%g %g,%g,%g\n", (int)port, (int)code, value1, value2, lo[0],
                    lo[1], lo[2], hi[0], hi[1], hi[2]);
    // The two lowest bits of the code carry the axis, and the comparison with 3 below sets the
    // sign of the impedance: code 2 with 50 ohms gives axis 2 and -50, code 6 gives axis 2 and
    // +50.
    const int axis = (int)(code & 3);
    this->port = (int)port;
    this->code = (unsigned)code;
    direction = axis;
    if (port >= 1) {
        const double mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        const double impedance = code >= 3 ? value1 : -value1;

        // The engine owns the probe; results keeps a plain pointer, which stays valid when the
        // probes vector grows but not beyond the probe's life in the engine.
        auto owned = std::make_unique<VoltageProbe>(engine, results->frequencies);
        VoltageProbe* voltage = owned.get();
        engine->probes.push_back(std::move(owned));
        voltage->number = (int32_t)port;
        voltage->impedance = impedance;
        double a[3] = {lo[0], lo[1], lo[2]}, b[3] = {hi[0], hi[1], hi[2]};
        if (axis != 0)
            a[0] = b[0] = mid[0];
        if ((code & 1) == 0)
            a[1] = b[1] = mid[1];
        voltage->setPosition(a, b);
        results->ports.push_back(voltage);

        if (port == 1) {
            excitation->axis = axis;
            for (int k = 0; k < 3; ++k) {
                excitation->box[k] = lo[k];
                excitation->box[3 + k] = hi[k];
            }
            CurrentProbe* current = addCurrentProbe(engine, *results);
            if (!current) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: the current loop of port 1 would leave the grid; keep the port at "
                             "least half a cell inside the outermost mesh lines.\n",
                             in.line.number);
                return false;
            }
            results->excitedCurrent = current;
        }
    }
    return true;
}

// Flattens the box to its middle along the port's direction, so that the loop lies across the
// current path: for direction 2 both corners get the mid z. Null when setPosition refuses the
// place. It reads port, code, direction and the sorted corners, so place must have set them first.
CurrentProbe* ElectricElement::addCurrentProbe(FdtdEngine* engine, const ResultWriter& results) const
{
    const double mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    auto owned = std::make_unique<CurrentProbe>(engine, results.frequencies);
    CurrentProbe* current = owned.get();
    engine->probes.push_back(std::move(owned));
    current->number = port;
    current->impedance = code >= 3 ? value1 : -value1;
    current->axis = direction;
    double c[3] = {lo[0], lo[1], lo[2]}, d[3] = {hi[0], hi[1], hi[2]};
    if (direction == 0)
        c[0] = d[0] = mid[0];
    if (code & 1)
        c[1] = d[1] = mid[1];
    if (code & 2)
        c[2] = d[2] = mid[2];
    return current->setPosition(c, d) ? current : nullptr;
}

namespace {

// R (value1) and C (value2) of the box lo-hi along axis `direction`.
void stampBox(const FdtdEngine& e, CircuitValues& circuit, int direction, const double lo[3], const double hi[3],
              double value1, double value2)
{
    // Neither value given: nothing is stamped, not even the contact plates.
    if (value1 < 0 && value2 < 0)
        return;
    float* C = circuit.C();
    float* G = circuit.G();
    const unsigned a = (unsigned)direction, b = (a + 1) % 3, c = (a + 2) % 3;
    unsigned from[3], to[3];
    for (unsigned k = 0; k < 3; ++k) {
        from[k] = e.nearestNode(k, lo[k]);
        to[k] = e.nearestNode(k, hi[k]);
    }
    if (from[a] == to[a]) {
        std::fprintf(stderr, "Warning: Omitting component because of zero length.\n");
        std::fflush(stderr);
        return;
    }
    // Taken over the whole box, before edges of other ranks are skipped, so each rank scales its
    // share by the same factor.
    const double F = boxFillFactor(e, a, b, c, from, to);
    // Equivalent material values that give the box its total R and C. With F = 2/3 and 50 ohms on
    // unit cells each edge gets G = 0.01333; three in parallel make 0.04, two layers in series
    // 0.02, which is 1/50.
    const double sigmaEq = value1 > 0 ? F / value1 : 0.0;
    const double epsEq = value2 > 0 ? F * value2 : 0.0;
    // A capacitance that would need less than the vacuum permittivity is not stamped, and the
    // edges keep the C they had.
    const bool useCapacitance = value2 > 0 && !(epsEq < kEps0);

    unsigned node[3];
    for (unsigned i = from[a]; i < to[a]; ++i)
        for (unsigned j = from[b]; j <= to[b]; ++j)
            for (unsigned k = from[c]; k <= to[c]; ++k) {
                node[a] = i;
                node[b] = j;
                node[c] = k;
                // Across ranks each stamps the edges of its stored planes.
                if (!e.stores(node[2]))
                    continue;
                const std::size_t at = e.index(node[0], node[1], node[2], a);
                const double ratio = e.dualWidth(b, (int)j) * e.dualWidth(c, (int)k) / e.primaryLength(a, (int)i);
                if (useCapacitance)
                    C[at] = (float)(epsEq * ratio);
                // Values are assigned, not added, so a later box replaces an earlier one on shared
                // edges. The short comes after the capacitance and wins over it: C = 0 marks the
                // edge as a perfect conductor.
                if (value1 > 0)
                    G[at] = (float)(sigmaEq * ratio);
                else if (value1 == 0)
                    C[at] = 0.0f;
            }
    // Perfectly conducting contact plates across both ends.
    for (unsigned i : {from[a], to[a]})
        for (unsigned j = from[b]; j <= to[b]; ++j)
            for (unsigned k = from[c]; k <= to[c]; ++k) {
                node[a] = i;
                node[b] = j;
                node[c] = k;
                if (!e.stores(node[2]))
                    continue;
                // n + 1 nodes across have n edges between them, so the last node starts none. A
                // box one line wide in b has no plate edge along b.
                if (j < to[b])
                    C[e.index(node[0], node[1], node[2], b)] = 0.0f;
                if (k < to[c])
                    C[e.index(node[0], node[1], node[2], c)] = 0.0f;
            }
}

} // namespace

// With parts, each is stamped along its own direction with its own resistance and no capacitance
// (-1); the box and values of the element itself are then not used.
void ElectricElement::stamp(const FdtdEngine& e, CircuitValues& circuit) const
{
    if (parts.empty()) {
        stampBox(e, circuit, direction, lo, hi, value1, value2);
        return;
    }
    for (const Part& part : parts)
        stampBox(e, circuit, part.direction, part.lo, part.hi, part.resistance, -1);
}

// Hands the element's present box, direction and parts to the excitation. The old parts are
// cleared first, so repeated calls do not pile them up, and an element without parts leaves the
// list empty.
void ElectricElement::drive(Excitation& excitation) const
{
    excitation.axis = direction;
    for (int k = 0; k < 3; ++k) {
        excitation.box[k] = lo[k];
        excitation.box[3 + k] = hi[k];
    }
    excitation.parts.clear();
    for (const Part& part : parts) {
        Excitation::Part x{};
        for (int k = 0; k < 3; ++k) {
            x.box[k] = part.lo[k];
            x.box[3 + k] = part.hi[k];
        }
        x.axis = part.direction;
        x.sign = part.sign;
        excitation.parts.push_back(x);
    }
}
