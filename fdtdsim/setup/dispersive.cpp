// Poles of the dispersive media, the wideband Debye fit, and the set-up of
// their step hook: the edges a medium fills, their corrected factors.
#include "dispersive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "dispersivehook.h"
#include "edgequarters.h"
#include "enginesetup.h"
#include "engine.h"
#include "extension.h"
#include "geometry.h"
#include "planethreads.h"
#include "setupstate.h"
#include "verbose.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A pole is held as a series branch in the order R, L, C. Without L, 1 / (jw R + 1 / C) becomes
// deps / (1 + jw tau).
BranchPole debyeBranch(double deps, double tau) { return {tau / deps, 0.0, deps}; }

} // namespace

// Solves for deps and epsInf so that eps(f0) is exactly epsR (1 - j tanDelta): the imaginary part
// fixes deps first, then the real part gives epsInf. For 4, 0.02 at 1 GHz with corners 1e4 and
// 1e12 Hz, deps is about 0.939 and epsInf about 3.648. The corners must be positive and distinct,
// or M or its divisor breaks down.
DjordjevicSarkar::DjordjevicSarkar(double epsR, double tanDelta, double f0, double low, double high)
    : fLow(low), fHigh(high)
{
    const double w0 = kTwoPi * f0, w1 = kTwoPi * fLow, w2 = kTwoPi * fHigh, M = std::log(w2 / w1);
    deps = epsR * tanDelta * M / (std::atan(w0 / w1) - std::atan(w0 / w2));
    epsInf = epsR - deps / M * 0.5 * std::log((w2 * w2 + w0 * w0) / (w1 * w1 + w0 * w0));
}

// Loss shows as a negative imaginary part. Far below fLow the value tends to epsInf + deps, far
// above fHigh to epsInf.
std::complex<double> DjordjevicSarkar::eps(double f) const
{
    const double w = kTwoPi * f, w1 = kTwoPi * fLow, w2 = kTwoPi * fHigh;
    const std::complex<double> j(0, 1);
    return epsInf + deps / std::log(w2 / w1) * std::log((w2 + j * w) / (w1 + j * w));
}

std::vector<DebyePole> fitDebye(const DjordjevicSarkar& m, double fa, double fb, double& epsInf)
{
    // The model is a uniform density of Debye poles over ln(w) between its
    // corners; the midpoint rule at two poles per decade keeps the ripple far
    // below the tolerance, and beyond two decades of the run's band one pole
    // each side stands for the rest with its first-order behaviour there.
    const double w1 = kTwoPi * m.fLow, w2 = kTwoPi * m.fHigh, M = std::log(w2 / w1);
    // For a run of 1 to 5 GHz and corners at 1e4 and 1e12 Hz this keeps 1e7 to 5e11 Hz, 4.7
    // decades. That makes K = 10, and with one pole for each side 12 poles in all.
    const double wl = std::max(w1, kTwoPi * fa / 100), wh = std::min(w2, kTwoPi * fb * 100);
    std::vector<DebyePole> poles;
    epsInf = m.epsInf;
    // The run lies more than two decades outside the corners, so no pole is made and epsInf stands
    // alone.
    if (!(wh > wl))
        return poles;
    const int K = std::max(1, (int)std::ceil(2 * std::log10(wh / wl)));
    const double h = std::log(wh / wl) / K;
    // Each pole sits at the middle of its slice in ln(w) and takes the slice's part of deps. With
    // the two side poles the parts add up to the whole deps, which keeps the static permittivity.
    for (int k = 0; k < K; ++k)
        poles.push_back({m.deps * h / M, 1.0 / (wl * std::exp(h * (k + 0.5)))});
    if (wh < w2) {
        const double W = std::log(w2 / wh);
        // Seen from far below, a pole acts as 1 - jw tau, so tau is the mean of 1 / w over the cut
        // range.
        poles.push_back({m.deps * W / M, (1 / wh - 1 / w2) / W});
    }
    if (wl > w1) {
        const double W = std::log(wl / w1);
        // Seen from far above, a pole acts as 1 / (jw tau), so here 1 / tau is the mean of w over
        // the cut range.
        poles.push_back({m.deps * W / M, W / (wl - w1)});
    }
    return poles;
}

// Debye and Lorentz media give their static value, eps_inf plus all pole strengths. The other
// kinds give values[0] alone, which for Djordjevic-Sarkar is the permittivity at its reference
// frequency.
double meshPermittivity(const DispersiveSection& s)
{
    double eps = s.values[0];
    if (s.kind == DispersiveSection::debye || s.kind == DispersiveSection::lorentz)
        for (const std::vector<double>& pole : s.poles)
            eps += pole[0];
    return eps;
}

// Each branch adds its admittance divided by jw. f must not be 0, since jw is a divisor.
std::complex<double> branchPermittivity(double epsInf, const std::vector<BranchPole>& branches, double f)
{
    const std::complex<double> jw(0, kTwoPi * f);
    std::complex<double> eps = epsInf;
    for (const BranchPole& b : branches)
        eps += 1.0 / (jw * (jw * b.L + b.R + 1.0 / (jw * b.C)));
    return eps;
}

void fitDeviation(const DjordjevicSarkar& m, double epsInf, const std::vector<DebyePole>& poles, double fa, double fb,
                  double& epsError, double& tanError)
{
    std::vector<BranchPole> branches;
    for (const DebyePole& p : poles)
        branches.push_back(debyeBranch(p.deps, p.tau));
    epsError = tanError = 0;
    // An empty or single-frequency band is checked at fa only, which also avoids dividing by n - 1
    // = 0.
    const int n = fb > fa ? 200 : 1;
    for (int i = 0; i < n; ++i) {
        const double f = n > 1 ? fa * std::pow(fb / fa, double(i) / (n - 1)) : fa;
        const std::complex<double> want = m.eps(f), got = branchPermittivity(epsInf, branches, f);
        epsError = std::max(epsError, std::fabs(got.real() / want.real() - 1));
        const double tanWant = -want.imag() / want.real(), tanGot = -got.imag() / got.real();
        // A lossless model has no loss tangent to divide by, so only the permittivity is compared
        // there.
        if (tanWant > 0)
            tanError = std::max(tanError, std::fabs(tanGot / tanWant - 1));
    }
}

// Turns each kind of section into series branches. Only the Djordjevic-Sarkar kind reads the
// frequencies, which must then be non-empty and ascending, and only it can return null.
std::unique_ptr<MatDispersive> makeDispersive(const DispersiveSection& s, const std::vector<double>& frequencies)
{
    std::vector<BranchPole> branches;
    if (s.kind == DispersiveSection::djordjevicSarkar) {
        const std::vector<double>& v = s.values;
        // The corners are given as a pair or not at all: a fourth value requires a fifth.
        const DjordjevicSarkar model(v[0], v[1], v[2], v.size() > 3 ? v[3] : 1e4, v.size() > 3 ? v[4] : 1e12);
        const double fa = frequencies.front(), fb = frequencies.back();
        double epsInf = 1, epsError = 0, tanError = 0;
        const std::vector<DebyePole> poles = fitDebye(model, fa, fb, epsInf);
        fitDeviation(model, epsInf, poles, fa, fb, epsError, tanError);
        if (verbose >= 0) {
            std::printf("DjordjevicSarkar %g %g at %g Hz: eps_inf %g, %zu Debye poles (eps error %.2g, tan delta "
                        "error %.2g over %g...%g Hz)\n",
                        v[0], v[1], v[2], epsInf, poles.size(), epsError, tanError, fa, fb);
            for (const DebyePole& p : poles)
                std::printf("  deps %.6g tau %.6g s\n", p.deps, p.tau);
        }
        // The negated tests also refuse a NaN eps_inf. Below 1, waves at high frequency would
        // outrun light in vacuum.
        if (!(epsError <= 0.005 && tanError <= 0.02) || !(epsInf >= 1)) {
            std::fprintf(stderr,
                         "ERROR: Line %zu: the Djordjevic-Sarkar fit misses its tolerance over %g...%g Hz (eps_inf "
                         "%g, eps' error %.3g, tan delta error %.3g); the model's band %g...%g Hz must hold the run's "
                         "band.\n",
                         s.line.number, fa, fb, epsInf, epsError, tanError, model.fLow, model.fHigh);
            return nullptr;
        }
        for (const DebyePole& p : poles)
            branches.push_back(debyeBranch(p.deps, p.tau));
        return std::make_unique<MatDispersive>(epsInf, std::move(branches));
    }
    for (const std::vector<double>& p : s.poles) {
        if (s.kind == DispersiveSection::debye) {
            // A pole of zero strength adds nothing, and its R = tau / deps would divide by zero.
            if (p[0] > 0)
                branches.push_back(debyeBranch(p[0], p[1]));
        } else if (s.kind == DispersiveSection::lorentz) {
            const double w0 = kTwoPi * p[1];
            // The branch works out to deps w0^2 / (w0^2 - w^2 + 2 jw p[2]). p[1] is converted from
            // Hz, while p[2] enters as it stands.
            if (p[0] > 0)
                branches.push_back({2 * p[2] / (w0 * w0 * p[0]), 1 / (w0 * w0 * p[0]), p[0]});
        } else if (s.kind == DispersiveSection::drudeMetal) {
            // The conductivity form: sigma(w) = sigma / (1 + j w / gamma), the
            // Drude pole of wp^2 = sigma gamma / eps0.
            const double wp2 = p[0] * p[1] / kEps0;
            // R comes to eps0 / sigma, the plain conductor at low frequency, and L adds the
            // roll-off at gamma. The infinite C removes the restoring force, as charge in a metal
            // is free.
            branches.push_back({p[1] / wp2, 1 / wp2, kInf});
        } else {
            const double wp = kTwoPi * p[0];
            branches.push_back({p[1] / (wp * wp), 1 / (wp * wp), kInf});
        }
    }
    if (verbose >= 1)
        std::printf("Dispersive medium: eps_inf %g, %zu poles\n", s.values[0], branches.size());
    return std::make_unique<MatDispersive>(s.values[0], std::move(branches));
}

namespace {

// Corrects the finished update factors of the edges in one medium and builds the hook that steps
// its poles. It copies the branches but only points to the material, which must outlive it.
class DispersiveExtension : public SetupExtension {
public:
    DispersiveExtension(const MatMaterial* material, const std::vector<BranchPole>& branches)
        : material(material), branches(branches)
    {
    }
    const char* name() const override { return "dispersive medium"; }

    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        FdtdEngine& e = setup.e;
        // The factors were made with the step in float.
        const double dt = double(float(e.dt()));
        std::vector<DispersivePole> poles;
        double aSum = 0;
        for (const BranchPole& b : branches) {
            DispersivePole p;
            // Averaging L dJ/dt + R J + q / C = E over one step gives a mean J of a E + b J_old -
            // c q_old. An infinite C makes c zero, and a Debye branch with L = 0 has b = 0.
            p.a = 1.0 / (2 * b.L / dt + b.R + dt / (2 * b.C));
            p.b = p.a * 2 * b.L / dt;
            p.c = p.a / b.C;
            aSum += p.a;
            poles.push_back(p);
        }
        if (poles.empty())
            return 0;
        auto h = std::make_unique<DispersiveHook>(poles, dt);
        float* Ca = setup.state.factors.Ca();
        float* Cb = setup.state.factors.Cb();
        // Each plane's edges on the thread that takes it, listed per plane
        // and handed to the hook in plane order.
        struct Edge {
            std::size_t index;
            double scale, share;
        };
        std::vector<std::vector<Edge>> planeEdges(e.zStored());
        forEachPlane(e.threads(), e.zBase(), e.zBase() + e.zStored(), [&](unsigned, uint32_t z) {
            std::vector<Edge>& edges = planeEdges[z - e.zBase()];
            for (uint32_t y = 0; y < e.nodes(1); ++y) {
                const std::vector<GeoObject*> near = setup.shapesNear(-1, (int)y, (int)z, 1);
                // A row with no object of this medium nearby is passed over before any edge is
                // sampled.
                if (std::none_of(near.begin(), near.end(), [&](GeoObject* s) { return s->material == material; }))
                    continue;
                for (uint32_t x = 0; x < e.nodes(0); ++x)
                    for (unsigned c = 0; c < 3; ++c) {
                        const std::size_t i = e.index(x, y, z, c);
                        // Such an edge takes nothing from the magnetic field, and dt / Cb below
                        // would divide by zero.
                        if (Cb[i] == 0.0f)
                            continue;
                        const int p[3] = {(int)x, (int)y, (int)z};
                        const double share = filledShare(setup, p, c, near);
                        if (share == 0)
                            continue;
                        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
                        const double areaE = e.dualWidth(a, p[a]) * e.dualWidth(b, p[b]) / e.primaryLength(c, p[c]);
                        // This is the vacuum capacitance of the edge, eps0 times dual area over
                        // length, reduced to the part inside the medium.
                        const double scale = kEps0 * areaE * share;
                        // C and G h of the edge from its factors, and the
                        // branches' conductance added.
                        const double sum = dt / Cb[i];
                        // Ca = (C - Gh) / (C + Gh) and Cb = dt / (C + Gh) are inverted here. With
                        // dt = 1, Ca = 0.5 and Cb = 0.25 the sum is 4, so C = 3 and Gh = 1.
                        const double C = (1 + Ca[i]) * sum / 2;
                        // C is left alone and Gh only grows, so several media sharing an edge can
                        // each add their part in whatever order.
                        const double Gh = (1 - Ca[i]) * sum / 2 + scale * aSum * dt / 2;
                        Ca[i] = float((C - Gh) / (C + Gh));
                        Cb[i] = float(dt / (C + Gh));
                        edges.push_back({i, scale, share});
                    }
            }
        });
        for (uint32_t z = e.zBase(); z < e.zBase() + e.zStored(); ++z)
            for (const Edge& edge : planeEdges[z - e.zBase()])
                h->addEdge(edge.index, z, edge.scale, edge.share);
        if (verbose >= 0)
            std::printf("Dispersive medium: %zu edges, %zu poles, %zu kBytes of state\n", h->edges(), poles.size(),
                        h->stateBytes() >> 10);
        // Without edges the caller's hook stays untouched, and 0 is returned all the same.
        if (h->edges() > 0)
            hook = std::move(h);
        return 0;
    }

private:
    // The share of the edge's quarter points (weighted by their area, as
    // the dielectric pass weights them) that lie in this medium.
    double filledShare(EngineSetup& setup, const int p[3], unsigned c, const std::vector<GeoObject*>& near) const
    {
        const FdtdEngine& e = setup.e;
        const double X[3] = {e.line(0)[p[0]], e.line(1)[p[1]], e.line(2)[p[2]]};
        double inside = 0, wSum = 0;
        forEdgeQuarters(e, c, p, X, [&](const double* pt, double w) {
            // Materials are compared by address, so two media with equal values stay separate.
            // Each point has one material, so the shares of different media on an edge never
            // exceed 1 together.
            if (setup.materialAt(pt, near) == material)
                inside += w;
            wSum += w;
        });
        return inside / wSum;
    }

    const MatMaterial* material;
    std::vector<BranchPole> branches;
};

} // namespace

std::unique_ptr<SetupExtension> MatDispersive::createExtension() const
{
    return std::make_unique<DispersiveExtension>(this, branches_);
}
