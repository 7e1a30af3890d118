// The surface impedance of a metal, its passive rational fit, and the
// set-up of the branches on the metal's surface edges.
#include "surfaceimpedance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dispersivehook.h"
#include "engine.h"
#include "enginesetup.h"
#include "extension.h"
#include "geometry.h"
#include "materials.h"
#include "nnls.h"
#include "pmlsetup.h"
#include "setupstate.h"
#include "verbose.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<double> logSamples(double fa, double fb, int n)
{
    std::vector<double> f;
    if (!(fb > fa))
        return {fa};
    for (int i = 0; i < n; ++i)
        f.push_back(fa * std::pow(fb / fa, double(i) / (n - 1)));
    return f;
}

} // namespace

std::complex<double> SurfaceImpedanceModel::impedance(double f) const
{
    const double delta = std::sqrt(resistivity / (kPi * f * kMu0));
    // linecalc's roughness factor, so that both programs give one loss.
    const double K = 1.0 + std::log(1.0 + 0.4 * roughness / delta);
    std::complex<double> z(resistivity / delta, resistivity / delta);
    if (thickness > 0) {
        const std::complex<double> x(thickness / delta, thickness / delta);
        // coth overflows long before it differs from 1.
        if (x.real() < 20)
            z *= std::cosh(x) / std::sinh(x);
    }
    return K * z;
}

std::complex<double> SurfaceImpedanceFit::impedance(double f) const
{
    const std::complex<double> s(0, 2 * kPi * f);
    std::complex<double> z = R0;
    for (std::size_t k = 0; k < r.size(); ++k)
        z += r[k] * s / (s + a[k]);
    return z;
}

SurfaceImpedanceFit fitSurfaceImpedance(const SurfaceImpedanceModel& model, double fa, double fb)
{
    const double wl = 2 * kPi * fa / 10, wh = 2 * kPi * fb * 10;
    const int K = std::max(2, (int)std::ceil(3 * std::log10(wh / wl)) + 1);
    std::vector<double> poles;
    for (int k = 0; k < K; ++k)
        poles.push_back(wl * std::pow(wh / wl, double(k) / (K - 1)));
    const std::vector<double> f = logSamples(fa, fb, 120);
    // Columns: R0, then each section; rows: real and imaginary parts at
    // each sample, relative to |Zs| there. A real roughness factor that
    // grows with frequency leaves K Zs without a causal partner, so there
    // the resistance is fitted and the reactance only pulled lightly
    // towards K Xs: the chain then has the reactance its resistance implies.
    const double xWeight = model.roughness > 0 ? 0.01 : 1.0;
    std::vector<std::vector<double>> A(poles.size() + 1, std::vector<double>(2 * f.size()));
    std::vector<double> b(2 * f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::complex<double> z = model.impedance(f[i]);
        const double wgt = 1 / std::abs(z), w = 2 * kPi * f[i];
        b[2 * i] = z.real() * wgt;
        b[2 * i + 1] = z.imag() * wgt * xWeight;
        A[0][2 * i] = wgt;
        A[0][2 * i + 1] = 0;
        for (std::size_t k = 0; k < poles.size(); ++k) {
            const double a = poles[k], d = w * w + a * a;
            A[k + 1][2 * i] = w * w / d * wgt;
            A[k + 1][2 * i + 1] = w * a / d * wgt * xWeight;
        }
    }
    // The columns scaled to unit norm, which keeps the solver's pivots sane.
    std::vector<double> norm(A.size());
    for (std::size_t j = 0; j < A.size(); ++j) {
        double s = 0;
        for (double v : A[j])
            s += v * v;
        norm[j] = s > 0 ? std::sqrt(s) : 1;
        for (double& v : A[j])
            v /= norm[j];
    }
    std::vector<double> columns;
    columns.reserve(A.size() * b.size());
    for (const std::vector<double>& column : A)
        columns.insert(columns.end(), column.begin(), column.end());
    const std::vector<double> x = nonNegativeLeastSquares(columns, b, b.size(), A.size());
    SurfaceImpedanceFit fit;
    fit.R0 = x[0] / norm[0];
    for (std::size_t k = 0; k < poles.size(); ++k)
        if (x[k + 1] > 0) {
            fit.r.push_back(x[k + 1] / norm[k + 1]);
            fit.a.push_back(poles[k]);
        }
    return fit;
}

void surfaceFitDeviation(const SurfaceImpedanceModel& model, const SurfaceImpedanceFit& fit, double fa, double fb,
                         double& resistanceError, double& reactanceError)
{
    resistanceError = reactanceError = 0;
    for (double f : logSamples(fa, fb, 400)) {
        const std::complex<double> want = model.impedance(f), got = fit.impedance(f);
        resistanceError = std::max(resistanceError, std::fabs(got.real() / want.real() - 1));
        // Against |Zs|: a thin film's reactance is a tiny part of its impedance.
        reactanceError = std::max(reactanceError, std::fabs(got.imag() - want.imag()) / std::abs(want));
    }
}

std::vector<SeriesRL> admittanceBranches(const SurfaceImpedanceFit& fit)
{
    // Z(-x) falls monotonically between its poles a_k, so the admittance's
    // poles (the zeros of Z) lie one in [0, a_1) and one between each pair;
    // each gives a branch c / (s + x) with c = 1 / Z'(-x).
    const std::size_t N = fit.r.size();
    auto Z = [&](double x) {
        double z = fit.R0;
        for (std::size_t k = 0; k < N; ++k)
            z -= fit.r[k] * x / (fit.a[k] - x);
        return z;
    };
    double total = fit.R0;
    for (double r : fit.r)
        total += r;
    std::vector<SeriesRL> out;
    if (total > 0)
        out.push_back({total, 0.0});
    for (std::size_t k = 0; k < N; ++k) {
        double lo = k == 0 ? 0.0 : fit.a[k - 1], hi = fit.a[k], x = lo;
        if (!(k == 0 && fit.R0 <= 0)) {
            for (int it = 0; it < 200; ++it) {
                const double mid = 0.5 * (lo + hi);
                if (mid <= lo || mid >= hi)
                    break;
                (Z(mid) > 0 ? lo : hi) = mid;
            }
            x = 0.5 * (lo + hi);
        }
        double slope = 0;
        for (std::size_t l = 0; l < N; ++l)
            slope += fit.r[l] * fit.a[l] / ((fit.a[l] - x) * (fit.a[l] - x));
        // 1 / (R + s L) = c / (s + x).
        out.push_back({x * slope, slope});
    }
    return out;
}

std::unique_ptr<MatSurfaceImpedance> makeSurfaceImpedance(const MetalValues& v, std::size_t line,
                                                          const std::vector<double>& frequencies)
{
    SurfaceImpedanceModel model{v.resistivity, v.thickness, v.roughness};
    const double fa = frequencies.front(), fb = frequencies.back();
    SurfaceImpedanceFit fit = fitSurfaceImpedance(model, fa, fb);
    double rError = 0, xError = 0;
    surfaceFitDeviation(model, fit, fa, fb, rError, xError);
    if (verbose >= 0) {
        std::printf("SurfaceImpedance %g %g %g: R0 %g ohm, %zu R||L sections (resistance error %.2g, reactance "
                    "error %.2g over %g...%g Hz)\n",
                    v.resistivity, v.thickness, v.roughness, fit.R0, fit.r.size(), rError, xError, fa, fb);
        for (std::size_t k = 0; k < fit.r.size(); ++k)
            std::printf("  r %.6g ohm a %.6g 1/s\n", fit.r[k], fit.a[k]);
    }
    // The reactance is held to K Xs only where K Zs is causal (no roughness).
    if (!(rError <= 0.01) || (v.roughness == 0 && !(xError <= 0.01))) {
        std::fprintf(stderr,
                     "ERROR: Line %zu: the surface impedance fit misses its tolerance over %g...%g Hz (resistance "
                     "error %.3g, reactance error %.3g; 0.01 allowed, for the reactance without roughness).\n",
                     line, fa, fb, rError, xError);
        return nullptr;
    }
    return std::make_unique<MatSurfaceImpedance>(model, std::move(fit));
}

namespace {

bool inAnyMetal(const FdtdEngine& e, const double point[3], const std::vector<GeoObject*>& metals)
{
    double p[3] = {point[0], point[1], point[2]};
    intoGivenMesh(e, p);
    return std::any_of(metals.begin(), metals.end(), [&](const GeoObject* s) { return s->isInside(p); });
}

bool isSheet(const GeoObject* shape, int& flat)
{
    double bb[6];
    shape->getBox(bb);
    int count = 0;
    for (int k = 0; k < 3; ++k)
        if (bb[2 * k] == bb[2 * k + 1]) {
            flat = k;
            ++count;
        }
    return count == 1;
}

} // namespace

double surfaceEdgeWidth(const EngineSetup& setup, const GeoObject* hit, const int p[3], unsigned c,
                        const std::vector<GeoObject*>& metals)
{
    const FdtdEngine& e = setup.e;
    const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
    int flat = -1;
    if (isSheet(hit, flat)) {
        const unsigned t = (int)a == flat ? b : a;
        return e.dualWidth(t, p[t]);
    }
    double mid[3] = {e.line(0)[p[0]], e.line(1)[p[1]], e.line(2)[p[2]]};
    const double* l = e.line(c).data();
    mid[c] = p[c] + 1 < (int)e.nodes(c) ? l[p[c]] + (l[p[c] + 1] - l[p[c]]) / 2 : l[p[c]] + (l[p[c]] - l[p[c] - 1]) / 2;
    // Whether the parallel edge one node away along k is in metal; the
    // domain's border counts as metal (no surface faces it).
    auto neighbourIn = [&](unsigned k, int step) {
        const int q = p[k] + step;
        if (q < 0 || q >= (int)e.nodes(k))
            return true;
        double pt[3] = {mid[0], mid[1], mid[2]};
        pt[k] = e.line(k)[q];
        return inAnyMetal(e, pt, metals);
    };
    double width = 0;
    for (unsigned k : {a, b}) {
        if (neighbourIn(k, -1) && neighbourIn(k, +1))
            continue;
        // A face normal to k: its current crosses the halves of the dual
        // cell along the other axis that lie in the metal (at the domain's
        // border the dual cell is a whole one, as the engine takes it).
        const unsigned t = k == a ? b : a;
        width += e.dualWidth(t, p[t]) * ((neighbourIn(t, -1) ? 0.5 : 0.0) + (neighbourIn(t, +1) ? 0.5 : 0.0));
    }
    return width;
}

namespace {

class SurfaceImpedanceExtension : public SetupExtension {
public:
    explicit SurfaceImpedanceExtension(const MatSurfaceImpedance* material) : material(material) {}
    const char* name() const override { return "surface impedance"; }

    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        FdtdEngine& e = setup.e;
        // The factors were made with the step in float.
        const double dt = double(float(e.dt()));
        std::vector<DispersivePole> poles;
        double aSum = 0;
        for (const SeriesRL& branch : admittanceBranches(material->fit())) {
            DispersivePole p;
            p.a = 1.0 / (2 * branch.L / dt + branch.R);
            p.b = p.a * 2 * branch.L / dt;
            p.c = 0;
            aSum += p.a;
            poles.push_back(p);
        }
        auto h = std::make_unique<DispersiveHook>(poles, dt);
        float* Ca = setup.state.factors.Ca();
        float* Cb = setup.state.factors.Cb();
        float* Da = setup.state.factors.Da();
        float* Db = setup.state.factors.Db();
        std::size_t zeroedH = 0;
        for (uint32_t z = e.zBase(); z < e.zBase() + e.zStored(); ++z) {
            for (uint32_t y = 0; y < e.nodes(1); ++y) {
                const std::vector<GeoObject*> near = setup.shapesNear(-1, (int)y, (int)z, 2);
                if (std::none_of(near.begin(), near.end(), [&](GeoObject* s) { return s->material == material; }))
                    continue;
                for (uint32_t x = 0; x < e.nodes(0); ++x)
                    for (unsigned c = 0; c < 3; ++c) {
                        const int p[3] = {(int)x, (int)y, (int)z};
                        const std::size_t i = e.index(x, y, z, c);
                        zeroedH += zeroInnerH(setup, p, c, near, Da[i], Db[i]);
                        const GeoObject* hit = edgeHit(e, p, c, near);
                        if (!hit || hit->material != material || Cb[i] == 0.0f)
                            continue;
                        const double width = surfaceEdgeWidth(setup, hit, p, c, near);
                        if (width <= 0)
                            continue;
                        const double scale = width / e.primaryLength(c, p[c]);
                        const double sum = dt / Cb[i];
                        const double C = (1 + Ca[i]) * sum / 2;
                        const double Gh = (1 - Ca[i]) * sum / 2 + scale * aSum * dt / 2;
                        Ca[i] = float((C - Gh) / (C + Gh));
                        Cb[i] = float(dt / (C + Gh));
                        // The run's energy test weighs what the branches
                        // hold by the edge's vacuum capacitance, as a
                        // dielectric's poles (eps0 A/l times their share).
                        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
                        const double areaE = e.dualWidth(a, p[a]) * e.dualWidth(b, p[b]) / e.primaryLength(c, p[c]);
                        h->addEdge(i, z, scale, scale / (kEps0 * areaE));
                    }
            }
        }
        if (verbose >= 0)
            std::printf("Surface impedance: %zu edges, %zu branches, %zu magnetic edges inside bodies held at 0, %zu "
                        "kBytes of state\n",
                        h->edges(), poles.size(), zeroedH, h->stateBytes() >> 10);
        if (h->edges() > 0)
            hook = std::move(h);
        return 0;
    }

private:
    // The first metal shape that holds the edge's middle, as the metal pass
    // finds it.
    static const GeoObject* edgeHit(const FdtdEngine& e, const int p[3], unsigned c,
                                    const std::vector<GeoObject*>& near)
    {
        double pt[3] = {e.line(0)[p[0]], e.line(1)[p[1]], e.line(2)[p[2]]};
        const double* l = e.line(c).data();
        const int pc = p[c];
        pt[c] = pc + 1 < (int)e.nodes(c) ? l[pc] + (l[pc + 1] - l[pc]) / 2 : l[pc] + (l[pc] - l[pc - 1]) / 2;
        intoGivenMesh(e, pt);
        for (const GeoObject* s : near)
            if (s->isInside(pt))
                return s;
        return nullptr;
    }

    // Inside a body the field is gone beyond the skin, which the edges on
    // its surface stand for: a magnetic edge there would add the inductance
    // of half a cell of metal to every surface edge. 1 where it was zeroed.
    std::size_t zeroInnerH(const EngineSetup& setup, const int p[3], unsigned c, const std::vector<GeoObject*>& near,
                           float& da, float& db) const
    {
        const FdtdEngine& e = setup.e;
        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
        double pt[3] = {e.line(0)[p[0]], e.line(1)[p[1]], e.line(2)[p[2]]};
        pt[a] += e.signedStep(a, p[a]) / 2;
        pt[b] += e.signedStep(b, p[b]) / 2;
        intoGivenMesh(e, pt);
        int flat = -1;
        for (const GeoObject* s : near) {
            if (!s->isInside(pt))
                continue;
            if (s->material != material || isSheet(s, flat) || (da == 0.0f && db == 0.0f))
                return 0;
            da = db = 0.0f;
            return 1;
        }
        return 0;
    }

    const MatSurfaceImpedance* material;
};

} // namespace

std::unique_ptr<SetupExtension> MatSurfaceImpedance::createExtension() const
{
    return std::make_unique<SurfaceImpedanceExtension>(this);
}
