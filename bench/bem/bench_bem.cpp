// Times factorLU for growing sizes beside OpenBLAS's dgetrf on one thread, and
// the default cross-section definition from parse to results.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "arbitraryline.h"
#include "bemsolver.h"
#include "headlessrowview.h"

#ifdef BENCH_WITH_OPENBLAS
extern "C" {
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void openblas_set_num_threads(int n);
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Diagonally dominant, so that the factorization without pivoting is stable.
std::vector<double> testMatrix(int n)
{
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(size_t(n) * n);
    for (double &x : a)
        x = u(rng);
    for (int i = 0; i < n; ++i)
        a[size_t(i) * n + i] += n;
    return a;
}

// Best of several runs (the first one warms the caches and the pages).
template <class F>
double bestTime(int n, F &&factor)
{
    const std::vector<double> original = testMatrix(n);
    const int runs = n <= 1000 ? 5 : n <= 2000 ? 3 : 2;
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        std::vector<double> a = original;
        const auto t0 = Clock::now();
        factor(a.data(), n);
        best = std::min(best, seconds(t0, Clock::now()));
    }
    return best;
}

} // namespace

int main()
{
#ifdef BENCH_WITH_OPENBLAS
    openblas_set_num_threads(1);
#endif
    std::printf("factorLU (blocked, panels of %d) against OpenBLAS dgetrf, one thread\n", bem::panelWidth);
    std::printf("%6s %12s %12s %12s %8s\n", "N", "ours GFLOP/s", "ours s", "OpenBLAS", "ratio");
    for (int n : {500, 1000, 2000, 4000}) {
        const double flops = 2.0 * n * double(n) * n / 3.0;
        const double ours = bestTime(n, [](double *a, int n) { bem::factorLU(a, n); });
        double ref = 0;
#ifdef BENCH_WITH_OPENBLAS
        std::vector<int> ipiv(n);
        ref = bestTime(n, [&](double *a, int n) {
            int info = 0;
            dgetrf_(&n, &n, a, &n, ipiv.data(), &info);
        });
#endif
        if (ref > 0)
            std::printf("%6d %12.2f %12.4f %12.2f %7.0f%%\n", n, flops / ours * 1e-9, ours, flops / ref * 1e-9,
                        100.0 * ref / ours);
        else
            std::printf("%6d %12.2f %12.4f %12s %8s\n", n, flops / ours * 1e-9, ours, "-", "-");
    }

    // The default definition, parse to results, as the Calculate button runs it.
    HeadlessRowView view;
    ArbitraryLine line(&view);
    line.setupGui();
    const QString text = ArbitraryLine::defaultDefinition();
    std::vector<double> times;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        line.parseDefinition(text, false);
        line.buildMesh();
        line.solve();
        times.push_back(seconds(t0, Clock::now()));
    }
    std::sort(times.begin(), times.end());

    // Where the time goes: assembly of both systems, then one factorization.
    line.parseDefinition(text, false);
    line.buildMesh();
    auto t0 = Clock::now();
    line.assembleSystem();
    const double assembly = seconds(t0, Clock::now());
    t0 = Clock::now();
    bem::factorLU(line.matrixA(), line.unknownCount);
    const double factor = seconds(t0, Clock::now());
    line.systemBuffer.reset();
    std::printf("\ndefault definition: N = %d, Z0 = %.4g ohm, eps_eff = %.4g\n", line.unknownCount, line.z0,
                line.epsEff);
    std::printf("parse + mesh + solve: median %.1f ms, best %.1f ms (7 runs)\n", times[3] * 1e3, times[0] * 1e3);
    std::printf("of which: assembly of A and B %.1f ms, one factorization %.1f ms\n", assembly * 1e3, factor * 1e3);
    return 0;
}
