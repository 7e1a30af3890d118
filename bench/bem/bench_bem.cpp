// Times factorLU at one and several threads beside OpenBLAS's dgetrf at the same
// thread counts, the default cross-section definition from parse to results, and
// a fine-mesh solve of it at one and several threads, and the field-solved mode per edit.
// Arguments: the thread count (4); "field" after it runs only the field-solved mode.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>
#include <vector>

#include "arbitraryline.h"
#include "bemsolver.h"
#include "fieldcheck.h"
#include "fieldsolved.h"
#include "linetypes.h"
#include "transmissionline.h"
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

struct Solved {
    double secs = 0, z0 = 0, epsEff = 0;
    int unknowns = 0;
};

// One solve of a definition: with the solver as it is (threads), or, threads = 0, as it
// was before the factorization was shared out: one thread for the assembly and the
// solver's own panel kernels for both factorizations.
Solved timedSolve(const QString &text, int threads)
{
    HeadlessRowView view;
    ArbitraryLine line(&view);
    line.setupGui();
    line.calculate();
    line.parseDefinition(text, false);
    line.buildMesh();
    Solved s;
    s.unknowns = line.solver.unknownCount;
    const auto t0 = Clock::now();
    if (threads > 0) {
        const bem::Result r = line.solveSystem(threads);
        s.secs = seconds(t0, Clock::now());
        s.z0 = r.z0;
        s.epsEff = r.epsEff;
        return s;
    }
    const int n = line.solver.unknownCount;
    double d, p;
    line.solver.assembleSystem(line.polygons, 1);
    bem::factorLUPlain(line.solver.matrixA(), n, 1);
    bem::solveLU(line.solver.matrixA(), line.solver.rightHandSide(0), n);
    const double s0 = line.solver.energySums(line.polygons, line.solver.rightHandSide(0), false, line.rho, d, p);
    bem::factorLUPlain(line.solver.matrixB(), n, 1);
    bem::solveLU(line.solver.matrixB(), line.solver.rightHandSide(1), n);
    const double c1 = line.solver.energySums(line.polygons, line.solver.rightHandSide(1), false, line.rho, d, p);
    s.secs = seconds(t0, Clock::now());
    s.epsEff = c1 / s0;
    s.z0 = 1.0 / (0.0026544187292520845 * std::sqrt(s0 * c1));
    line.solver.systemBuffer.reset();
    return s;
}

// Field-solved mode: the time of one edit (calculate and the field solution of the new
// cross section) at the first-start rows, with the solver on one thread; run under
// taskset -c N with OPENBLAS_NUM_THREADS=1 for one core. Edits of the frequency reuse
// the solution.
void fieldSolvedTimes()
{
#ifdef BENCH_WITH_OPENBLAS
    openblas_set_num_threads(1);
#endif
    std::printf("\nfield-solved mode, one solver thread: time per edit of a dimension (median of 5 edits),\n"
                "and of the frequency (solution cached)\n");
    for (const LineType &t : lineTypes()) {
        HeadlessRowView view;
        auto model = t.create(&view);
        model->setupGui();
        model->calculate();
        if (!fieldsolved::Mode::supports(*model))
            continue;
        fieldsolved::Mode mode;
        mode.threads = 1;
        mode.apply(*model);
        const QString first = view.parameterText(rows::dimension1);
        std::vector<double> edits, frequencyEdits;
        for (int e = 1; e <= 5; ++e) {
            // A dimension edit: 0.2 % steps of the first dimension row, each a new cross section.
            view.setParameterText(rows::dimension1, QString::number(first.toDouble() * (1 + 0.002 * e), 'g', 12));
            auto t0 = Clock::now();
            model->calculate();
            const QString error = mode.apply(*model);
            edits.push_back(seconds(t0, Clock::now()));
            if (!error.isEmpty())
                std::printf("  %s: %s\n", t.name, error.toUtf8().constData());
            view.setParameterText(rows::frequency, QString::number(1 + 0.1 * e, 'g', 6));
            t0 = Clock::now();
            model->calculate();
            mode.apply(*model);
            frequencyEdits.push_back(seconds(t0, Clock::now()));
        }
        std::sort(edits.begin(), edits.end());
        std::sort(frequencyEdits.begin(), frequencyEdits.end());
        std::printf("  %-26s %5d unknowns  edit %6.3f s (max %6.3f s)  frequency edit %7.4f s  solves %d\n", t.name,
                    mode.solution().unknowns, edits[2], edits[4], frequencyEdits[2], mode.solveCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    // "bench_bem 1 field": only the field-solved mode's times.
    if (argc > 2 && std::strcmp(argv[2], "field") == 0) {
        fieldSolvedTimes();
        return 0;
    }
    std::printf("factorLU (no pivoting; GFLOP/s of the own panel kernels and of factorLU) against\n"
                "OpenBLAS dgetrf (partial pivoting) at the same thread count; ratio = dgetrf time / factorLU time\n");
    std::printf("%6s %8s %12s %12s %12s %12s %8s\n", "N", "threads", "own kernels", "ours GFLOP/s", "ours s",
                "OpenBLAS", "ratio");
    for (int n : {1000, 2000, 4000}) {
        for (int t : {1, threads}) {
            const double flops = 2.0 * n * double(n) * n / 3.0;
            const double ours = bestTime(n, [t](double *a, int n) { bem::factorLU(a, n, t); });
            const double plain = bestTime(n, [t](double *a, int n) { bem::factorLUPlain(a, n, t); });
            double ref = 0;
#ifdef BENCH_WITH_OPENBLAS
            openblas_set_num_threads(t);
            std::vector<int> ipiv(n);
            ref = bestTime(n, [&](double *a, int n) {
                int info = 0;
                dgetrf_(&n, &n, a, &n, ipiv.data(), &info);
            });
#endif
            if (ref > 0)
                std::printf("%6d %8d %12.2f %12.2f %12.4f %12.2f %7.0f%%\n", n, t, flops / plain * 1e-9,
                            flops / ours * 1e-9, ours, flops / ref * 1e-9, 100.0 * ref / ours);
            else
                std::printf("%6d %8d %12.2f %12.2f %12.4f %12s %8s\n", n, t, flops / plain * 1e-9,
                            flops / ours * 1e-9, ours, "-", "-");
        }
    }

    // The factors at 1 and several threads.
    {
        const int n = 1500;
        std::vector<double> one = testMatrix(n), many = one;
        bem::factorLU(one.data(), n, 1);
        bem::factorLU(many.data(), n, threads);
        std::printf("\nfactors at 1 and %d threads bitwise equal: %s\n", threads,
                    std::memcmp(one.data(), many.data(), one.size() * sizeof(double)) == 0 ? "yes" : "no");
    }

    // The default definition, parse to results, as the Calculate button runs it.
    {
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
        std::printf("\ndefault definition: N = %d, Z0 = %.4g ohm, eps_eff = %.4g\n", line.solver.unknownCount, line.z0,
                    line.epsEff);
        std::printf("parse + mesh + solve: median %.1f ms, best %.1f ms (7 runs, default threads)\n",
                    times[3] * 1e3, times[0] * 1e3);
    }

    // The default microstrip on a fine mesh, as the solver was (one thread, own kernels) and as it is.
    const QString fine = "mesh 20 0.001\n" + ArbitraryLine::defaultDefinition();
    // Best of three runs each, as for the factorization (a loaded machine makes single runs noisy).
    auto best = [&](int t) {
        Solved b = timedSolve(fine, t);
        for (int r = 0; r < 2; ++r) {
            const Solved s = timedSolve(fine, t);
            if (s.secs < b.secs)
                b = s;
        }
        return b;
    };
    const Solved before = best(0);
    const Solved one = best(1);
    const Solved many = best(threads);
    std::printf("\nfine mesh (mesh 20 0.001): N = %d, Z0 = %.9g ohm, eps_eff = %.9g\n", many.unknowns, many.z0,
                many.epsEff);
    std::printf("solve before (1 thread, own kernels): %.2f s (best of 3)\n", before.secs);
    std::printf("solve now at 1 thread: %.2f s (%.2fx), at %d threads: %.2f s (%.2fx faster than before)\n",
                one.secs, before.secs / one.secs, threads, many.secs, before.secs / many.secs);
    std::printf("largest relative difference of Z0 and eps_eff to before: %.1e\n",
                std::max(std::fabs(many.z0 / before.z0 - 1), std::fabs(many.epsEff / before.epsEff - 1)));

    // The field-solver check of every type it covers, at the rows of a first start.
    std::printf("\nfield check at the first-start rows (default threads):\n");
    for (const LineType &t : lineTypes()) {
        HeadlessRowView view;
        auto model = t.create(&view);
        model->setupGui();
        model->calculate();
        if (!fieldcheck::supports(*model))
            continue;
        const auto t0 = Clock::now();
        const fieldcheck::Check c = fieldcheck::run(*model);
        std::printf("  %-26s %5d unknowns %7.3f s  difference of Z%s %+.2f %%\n", t.name, c.unknowns,
                    seconds(t0, Clock::now()), c.coupled ? "odd" : "0", c.zDifference(c.coupled ? 1 : 0));
    }

    fieldSolvedTimes();
    return 0;
}
