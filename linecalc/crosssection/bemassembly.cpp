// Assembly of the two boundary element systems (vacuum and real permittivities)
// and the sums over a solution that give charge, energy and losses.
#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "bemsolver.h"

namespace {

// Unknown number of the first element of every dielectric block, in list order.
QList<int> blockFirstUnknowns(const QList<CrossSectionPolygon> &polygons)
{
    // Polygons that are not meshed dielectrics keep -1, on which the callers skip them. nodeX has
    // one entry more than there are elements, so two blocks with 5 and 9 nodes start at unknowns 0
    // and 4 and use 12 in total.
    QList<int> first(polygons.size(), -1);
    int n = 0;
    for (qsizetype i = 0; i < polygons.size(); ++i)
        if (polygons[i].isDielectric() && !polygons[i].nodeX.isEmpty()) {
            first[i] = n;
            n += int(polygons[i].nodeX.size()) - 1;
        }
    return first;
}

bool isConductorCode(int t) { return t <= -2 && t >= -4; }

} // namespace

namespace bem {

bool Solver::assembleSystem(const QList<CrossSectionPolygon> &polygons, int threads)
{
    const int n = unknownCount;
    systemBuffer.reset();
    if (n <= 0)
        return false;
    const size_t count = 2 * size_t(n) * n + 4 * size_t(n);
    // Not zeroed here: each thread clears its own rows, so the pages are touched in parallel.
    systemBuffer.reset(new (std::nothrow) double[count]);
    if (!systemBuffer)
        return false;

    double *A = matrixA(), *B = matrixB();
    double *rhs[4] = {rightHandSide(0), rightHandSide(1), rightHandSide(2), rightHandSide(3)};
    const QList<int> first = blockFirstUnknowns(polygons);
    const QList<CrossSectionPolygon> &blocks = polygons;

    // Every row is written by its own element only (matrix entries and right-hand
    // sides alike), so the rows are shared out among threads in contiguous ranges.
    std::fill(rhs[0], rhs[0] + 4 * size_t(n), 0.0);
    auto assembleRows = [&](int g0, int g1) {
        std::fill(A + size_t(g0) * n, A + size_t(g1) * n, 0.0);
        std::fill(B + size_t(g0) * n, B + size_t(g1) * n, 0.0);
        std::vector<double> lnScratch;
        std::vector<bem::ElementIntegrals> integrals;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const CrossSectionPolygon &block = blocks[i];
            if (first[i] < 0)
                continue;
            const double er = block.permittivity;
            const int elements = int(block.nodeX.size()) - 1;
            const int rBegin = std::max(0, g0 - first[i]), rEnd = std::min(elements, g1 - first[i]);
            for (int r = rBegin; r < rEnd; ++r) {
                const size_t row = size_t(first[i] + r) * n;
                integrals.resize(size_t(elements));
                bem::rowIntegrals(block, r, lnScratch, integrals.data());
                for (int e = 0; e < block.edgeCount(); ++e) {
                    const int t = block.edgeType[e];
                    const int k0 = block.edgeFirstNode[e], cnt = block.elementCount(e);
                    for (int m = 0; m < cnt; ++m) {
                        const int k = k0 + m;
                        const int c = first[i] + k;
                        const bem::ElementIntegrals &gh = integrals[size_t(k)];
                        if (t == -1) {
                            A[row + c] += gh.h;
                            B[row + c] += gh.h;
                        } else if (t < 0) {
                            A[row + c] += gh.g;
                            B[row + c] += gh.g / er;
                            if (t == -2) {
                                for (double *b : rhs)
                                    b[first[i] + r] -= gh.h;
                            } else if (t == -4) {
                                rhs[0][first[i] + r] += gh.h;
                                rhs[1][first[i] + r] += gh.h;
                                rhs[2][first[i] + r] -= gh.h;
                                rhs[3][first[i] + r] -= gh.h;
                            }
                        } else {
                            // The partner walks the shared edge the other way round.
                            const int p = block.edgeBlock[e] + (cnt - 1 - m);
                            if (p < 0 || p >= n)
                                continue;
                            if (i > t) {
                                A[row + c] += gh.h;
                                B[row + c] += gh.h;
                                A[row + p] -= gh.g;
                                B[row + p] -= gh.g / er;
                            } else {
                                A[row + c] += gh.g;
                                B[row + c] += gh.g / er;
                                A[row + p] += gh.h;
                                B[row + p] += gh.h;
                            }
                        }
                    }
                }
            }
        }
    };
    if (threads <= 0)
        threads = bem::defaultThreadCount();
    threads = std::clamp(threads, 1, std::max(1, n / 64));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(assembleRows, int(long(n) * t / threads), int(long(n) * (t + 1) / threads));
    assembleRows(0, int(long(n) / threads));
    for (std::thread &th : pool)
        th.join();
    return true;
}

double Solver::borderPotential(const QList<CrossSectionPolygon> &polygons, const double *x) const
{
    double largest = 0;
    for (const CrossSectionPolygon &block : polygons) {
        if (!block.isDielectric() || block.nodeX.isEmpty())
            continue;
        for (int e = 0; e < block.edgeCount(); ++e)
            if (block.edgeType[e] == -1)
                for (int m = 0; m < block.elementCount(e); ++m)
                    largest = std::max(largest, std::fabs(x[block.edgeBlock[e] + m]));
    }
    return largest;
}

double Solver::energySums(const QList<CrossSectionPolygon> &polygons, const double *x, bool sameSign, double rho,
                          double &dSum, double &pLoss) const
{
    const QList<int> first = blockFirstUnknowns(polygons);
    const int n = unknownCount;
    const double sqrtRho = std::sqrt(rho);
    double total = 0, signalCharge = 0, w = 0;
    dSum = 0;
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        const CrossSectionPolygon &block = polygons[i];
        if (first[i] < 0)
            continue;
        double s = 0;
        for (int e = 0; e < block.edgeCount(); ++e) {
            const int t = block.edgeType[e];
            const int k0 = block.edgeFirstNode[e], cnt = block.elementCount(e);
            for (int m = 0; m < cnt; ++m) {
                const int own = first[i] + k0 + m;
                const double v = x[own];
                if (t == -2) {
                    s += v;
                    signalCharge += v;
                } else if (t == -4) {
                    s += sameSign ? v : -v;
                } else if (t >= 0) {
                    const int p = block.edgeBlock[e] + (cnt - 1 - m);
                    if (p < 0 || p >= n)
                        continue;
                    s += i < t ? v * x[p] : -v * x[p];
                }
                if (isConductorCode(t)) {
                    const int k = k0 + m;
                    const double len = std::hypot(block.nodeX[k + 1] - block.nodeX[k],
                                                  block.nodeY[k + 1] - block.nodeY[k]);
                    w += sqrtRho * v * v / len;
                }
            }
        }
        total += s;
        dSum += block.lossValue * s;
    }
    // The surface current follows the charge, scaled so that the signal conductor carries
    // the line current: the loss integral over every conductor per square of that charge.
    // (Normalising by all positive charge instead would count the ground's induced charge
    // of an odd mode as line current.) Without signal charge there is no loss (not 0/0).
    pLoss = signalCharge > 0 ? w / (signalCharge * signalCharge) : 0;
    return total;
}

} // namespace bem
