/*
 * Turns a component model that is evaluated one frequency at a time into one circuit for a whole
 * band. The model is built at logarithmically spaced frequencies and the element lists are
 * compared; only series resistances of inductors may vary. Each varying branch gets a fitted
 * ladder that stands for its resistance and inductance together. The result is then measured
 * against the model on a denser grid, which needs the finished ladders.
 */
#include "broadband.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "mna.h"
#include "output.h"

namespace comphost {

namespace {

constexpr int kPointsPerDecade = 30;

bool sameExceptValue(const Element &a, const Element &b)
{
    // The extra part is compared too, so the one thing allowed to differ between frequencies is
    // value.
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.branch == b.branch &&
           a.extra == b.extra && a.flag == b.flag;
}

// Diagonal entries on inductor branch variables: series resistances.
std::set<std::size_t> seriesEntries(const std::vector<Element> &elements)
{
    // Branches are gathered in a pass of their own, because a resistance entry may come before its
    // inductor in the list.
    std::set<int32_t> branches;
    for (const Element &e : elements)
        if (e.kind == ElementKind::Inductor)
            branches.insert(e.branch);
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element &e = elements[i];
        if (e.kind == ElementKind::Entry && e.a == e.b && e.extra == 0.0 && branches.count(e.a))
            out.insert(i);
    }
    return out;
}

double inductanceOf(const std::vector<Element> &elements, int32_t branch)
{
    for (const Element &e : elements)
        if (e.kind == ElementKind::Inductor && e.branch == branch)
            return e.value;
    return 0.0;
}

} // namespace

PortImpedance ladderPortImpedance(const BroadbandCircuit &circuit, int nodeCount, int nodeBase,
                                  double frequency)
{
    // Works on a copy, so the circuit keeps the element values it was built with.
    std::vector<Element> e = circuit.elements;
    std::set<int32_t> done;
    const double w = 2.0 * std::numbers::pi * frequency;
    for (Element &x : e) {
        if (x.kind != ElementKind::Entry || x.a != x.b)
            continue;
        const auto it = circuit.ladders.find(x.a);
        if (it == circuit.ladders.end())
            continue;
        // The ladder replaces the inductance too: enter what it adds to jwL.
        const Complex z = done.insert(x.a).second
                              ? ladderImpedance(it->second, frequency) -
                                    Complex(0.0, w * inductanceOf(circuit.elements, x.a))
                              : Complex(0.0);
        x.value = z.real();
        x.extra = z.imag();
    }
    return portImpedance(e, nodeCount, nodeBase, frequency);
}

double magnitudeDeviation(Complex z, Complex reference)
{
    return std::fabs(std::abs(z) / std::abs(reference) - 1.0);
}

double qDeviation(Complex z, Complex reference)
{
    const double q = z.imag() / z.real(), qr = reference.imag() / reference.real();
    // The floor of 1 makes the error absolute for low Q: 0.15 against 0.1 counts as 0.05, not as
    // 50 percent. Above 1 the error is relative.
    return std::fabs(q - qr) / std::max(std::fabs(qr), 1.0);
}

bool broadbandCircuit(Instance &instance, double fmin, double fmax, BroadbandCircuit &out,
                      std::string &error)
{
    // Three decades give 3 * 30 + 1 = 91 points. The minimum of two keeps both band ends when the
    // band is very narrow.
    const int points = std::max(2, int(std::ceil(std::log10(fmax / fmin) * kPointsPerDecade)) + 1);
    const std::vector<double> freqs = logFrequencies(fmin, fmax, points);
    const int nodes = instance.plugin().nodeCount();
    const int base = instance.nodeBase();

    std::vector<std::vector<Element>> built;
    RecordingNetlist net;
    for (double f : freqs) {
        if (!instance.build(f, net)) {
            error = instance.errors().front();
            return false;
        }
        built.push_back(net.elements());
    }
    const std::vector<Element> &first = built.front();
    const std::set<std::size_t> series = seriesEntries(first);
    std::set<std::size_t> varying;
    for (const auto &b : built) {
        // The size is checked first, because the loop below indexes both lists together. Matching
        // lists also let one element index mean the same element at each frequency.
        if (b.size() != first.size()) {
            error = "the circuit changes with frequency; use --single-frequency";
            return false;
        }
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (!sameExceptValue(b[i], first[i])) {
                error = "the circuit changes with frequency; use --single-frequency";
                return false;
            }
            // An exact comparison is used, so the slightest change marks the resistance as
            // varying.
            if (b[i].value != first[i].value) {
                if (!series.count(i)) {
                    error = "an element other than a series resistance changes with frequency; "
                            "use --single-frequency";
                    return false;
                }
                varying.insert(i);
            }
        }
    }
    // Up to here a failure leaves the caller's result untouched; a later one leaves it partly
    // filled.
    out = BroadbandCircuit{};
    out.elements = first;
    // With constant elements the circuit already is the result, and neither fit nor check is run.
    if (varying.empty())
        return true;

    // Each varying branch is fitted with the others held exact; the gain of
    // the part's impedance by the branch impedance weighs the errors.
    for (std::size_t idx : varying) {
        const int32_t branch = first[idx].a;
        const double l = inductanceOf(first, branch);
        std::vector<FitPoint> fit;
        for (std::size_t k = 0; k < freqs.size(); ++k) {
            const double f = freqs[k];
            std::vector<Element> e = built[k];
            const PortImpedance z = portImpedance(e, nodes, base, f);
            const double r = e[idx].value;
            // Small enough for a linear response, yet not zero when r is: r = 5 gives a step of
            // 5e-6 and r = 0 one of 1e-9. The port impedance is an analytic function of the branch
            // impedance, so a real step yields the complex gain for reactive errors as well.
            const double step = std::max(std::fabs(r), 1e-3) * 1e-6;
            // Changes only this pass's copy; built[k] keeps the model's value for the fits of the
            // other branches.
            e[idx].value = r + step;
            const PortImpedance z2 = portImpedance(e, nodes, base, f);
            if (!z.ok || !z2.ok) {
                error = z.ok ? z2.error : z.error;
                return false;
            }
            fit.push_back({f, Complex(r, 2.0 * std::numbers::pi * f * l), z.z, (z2.z - z.z) / step});
        }
        out.ladders[branch] = fitSeriesLadder(fit, fmin, fmax);
    }

    // What the netlist gives against the model, at the fit frequencies and
    // half-way between them, from the top of the band down.
    const std::vector<double> check = logFrequencies(fmin, fmax, 2 * points - 1);
    bool close = true;
    out.closeFrom = fmax;
    for (auto f = check.rbegin(); f != check.rend(); ++f) {
        if (!instance.build(*f, net)) {
            error = instance.errors().front();
            return false;
        }
        const PortImpedance exact = portImpedance(net.elements(), nodes, base, *f);
        const PortImpedance fitted = ladderPortImpedance(out, nodes, base, *f);
        if (!exact.ok || !fitted.ok) {
            error = exact.ok ? fitted.error : exact.error;
            return false;
        }
        const double dm = magnitudeDeviation(fitted.z, exact.z), dq = qDeviation(fitted.z, exact.z);
        out.worstMagnitude = std::max(out.worstMagnitude, dm);
        out.worstQ = std::max(out.worstQ, dq);
        // Once a point misses the limit, close stays false, so closeFrom marks the lower end of an
        // unbroken good stretch from fmax. Good points below a miss don't extend it, and a miss at
        // the very top leaves it at fmax. The worst deviations still cover the whole band.
        close = close && dm <= kClose && dq <= kClose;
        if (close)
            out.closeFrom = *f;
    }
    return true;
}

} // namespace comphost
