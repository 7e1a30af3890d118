// Blocked LU without pivoting. Per panel: the panel elimination and the row block
// to its right run on one thread; the trailing update, almost all of the work, is
// shared out by rows. Each entry sees the same operations in the same order
// whatever the number of threads, so the factors do not depend on it.
#include "bemlu.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BEM_HAVE_X86 1
#endif

namespace bem {

namespace {

// Unblocked elimination of the panel columns j0 .. j0+w-1 over rows j0 .. rowEnd-1
// (rowEnd = n for a whole panel, j0 + w for the diagonal block alone).
int factorPanel(double *a, int n, int j0, int w, int rowEnd)
{
    const int jEnd = j0 + w;
    for (int j = j0; j < jEnd; ++j) {
        const double pivot = a[size_t(j) * n + j];
        if (!(std::fabs(pivot) > 0) || !std::isfinite(pivot))
            return j;
        const double *pivotRow = a + size_t(j) * n;
        for (int i = j + 1; i < rowEnd; ++i) {
            double *row = a + size_t(i) * n;
            const double l = row[j] / pivot;
            row[j] = l;
            for (int c = j + 1; c < jEnd; ++c)
                row[c] -= l * pivotRow[c];
        }
    }
    return -1;
}

// Row block right of the panel: U12 = L11^-1 A12.
void solveRowBlock(double *a, int n, int j0, int w)
{
    const int c0 = j0 + w;
    for (int i = j0 + 1; i < c0; ++i) {
        double *row = a + size_t(i) * n;
        for (int k = j0; k < i; ++k) {
            const double l = row[k];
            const double *src = a + size_t(k) * n;
            for (int c = c0; c < n; ++c)
                row[c] -= l * src[c];
        }
    }
}

#ifdef BEM_HAVE_X86

constexpr int kernelRows = 6, stripWidth = 8, stripsPerChunk = 32;

// C (6 x 8) -= A (6 x w, row stride lda) * Bp (w x 8, packed).
__attribute__((target("avx2,fma"))) void kernel6x8(const double *A, int lda, const double *Bp, int w,
                                                   double *C, int ldc)
{
    __m256d c00 = _mm256_setzero_pd(), c01 = c00, c10 = c00, c11 = c00, c20 = c00, c21 = c00;
    __m256d c30 = c00, c31 = c00, c40 = c00, c41 = c00, c50 = c00, c51 = c00;
    const double *a0 = A, *a1 = A + lda, *a2 = A + 2 * lda, *a3 = A + 3 * lda, *a4 = A + 4 * lda,
                 *a5 = A + 5 * lda;
    for (int k = 0; k < w; ++k) {
        const __m256d b0 = _mm256_loadu_pd(Bp + k * stripWidth);
        const __m256d b1 = _mm256_loadu_pd(Bp + k * stripWidth + 4);
        __m256d x = _mm256_broadcast_sd(a0 + k);
        c00 = _mm256_fmadd_pd(x, b0, c00);
        c01 = _mm256_fmadd_pd(x, b1, c01);
        x = _mm256_broadcast_sd(a1 + k);
        c10 = _mm256_fmadd_pd(x, b0, c10);
        c11 = _mm256_fmadd_pd(x, b1, c11);
        x = _mm256_broadcast_sd(a2 + k);
        c20 = _mm256_fmadd_pd(x, b0, c20);
        c21 = _mm256_fmadd_pd(x, b1, c21);
        x = _mm256_broadcast_sd(a3 + k);
        c30 = _mm256_fmadd_pd(x, b0, c30);
        c31 = _mm256_fmadd_pd(x, b1, c31);
        x = _mm256_broadcast_sd(a4 + k);
        c40 = _mm256_fmadd_pd(x, b0, c40);
        c41 = _mm256_fmadd_pd(x, b1, c41);
        x = _mm256_broadcast_sd(a5 + k);
        c50 = _mm256_fmadd_pd(x, b0, c50);
        c51 = _mm256_fmadd_pd(x, b1, c51);
    }
    const __m256d acc[kernelRows][2] = {{c00, c01}, {c10, c11}, {c20, c21},
                                        {c30, c31}, {c40, c41}, {c50, c51}};
    for (int r = 0; r < kernelRows; ++r) {
        double *c = C + r * ldc;
        _mm256_storeu_pd(c, _mm256_sub_pd(_mm256_loadu_pd(c), acc[r][0]));
        _mm256_storeu_pd(c + 4, _mm256_sub_pd(_mm256_loadu_pd(c + 4), acc[r][1]));
    }
}

// Fewer than six rows against one packed strip.
__attribute__((target("avx2,fma"))) void kernelRowsX8(int rows, const double *A, int lda, const double *Bp,
                                                      int w, double *C, int ldc)
{
    for (int r = 0; r < rows; ++r) {
        __m256d c0 = _mm256_setzero_pd(), c1 = c0;
        const double *ar = A + r * lda;
        for (int k = 0; k < w; ++k) {
            const __m256d x = _mm256_broadcast_sd(ar + k);
            c0 = _mm256_fmadd_pd(x, _mm256_loadu_pd(Bp + k * stripWidth), c0);
            c1 = _mm256_fmadd_pd(x, _mm256_loadu_pd(Bp + k * stripWidth + 4), c1);
        }
        double *c = C + r * ldc;
        _mm256_storeu_pd(c, _mm256_sub_pd(_mm256_loadu_pd(c), c0));
        _mm256_storeu_pd(c + 4, _mm256_sub_pd(_mm256_loadu_pd(c + 4), c1));
    }
}

bool cpuHasAvx2Fma()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

#endif


// Trailing update without vector kernels, rows r0 .. r1-1: A22 -= L21 U12.
void trailingRowsPlain(double *a, int n, int j0, int w, int r0, int r1)
{
    const int c0 = j0 + w;
    for (int i = r0; i < r1; ++i) {
        double *row = a + size_t(i) * n;
        for (int k = j0; k < c0; ++k) {
            const double l = row[k];
            const double *src = a + size_t(k) * n;
            for (int c = c0; c < n; ++c)
                row[c] -= l * src[c];
        }
    }
}

#ifdef BEM_HAVE_X86

// The panel's row block packed into strips of 8 columns for the vector kernels.
void packRowBlock(const double *a, int n, int j0, int w, std::vector<double> &packed)
{
    const int c0 = j0 + w;
    const int strips = (n - c0) / stripWidth;
    packed.resize(size_t(strips) * w * stripWidth);
    for (int s = 0; s < strips; ++s) {
        double *dst = packed.data() + size_t(s) * w * stripWidth;
        for (int k = 0; k < w; ++k) {
            const double *src = a + size_t(j0 + k) * n + c0 + s * stripWidth;
            std::copy(src, src + stripWidth, dst + k * stripWidth);
        }
    }
}

// Trailing update of rows r0 .. r1-1 with the packed strips, worked through in
// chunks of strips that stay in the second-level cache; the columns beyond the
// last full strip are updated element by element.
void trailingRowsAvx2(double *a, int n, int j0, int w, const std::vector<double> &packed, int r0, int r1)
{
    const int c0 = j0 + w;
    const int strips = (n - c0) / stripWidth;
    const int tailStart = c0 + strips * stripWidth;
    for (int s0 = 0; s0 < strips; s0 += stripsPerChunk) {
        const int s1 = std::min(strips, s0 + stripsPerChunk);
        int i = r0;
        for (; i + kernelRows <= r1; i += kernelRows) {
            const double *ai = a + size_t(i) * n + j0;
            for (int s = s0; s < s1; ++s)
                kernel6x8(ai, n, packed.data() + size_t(s) * w * stripWidth, w,
                          a + size_t(i) * n + c0 + s * stripWidth, n);
        }
        if (i < r1) {
            const double *ai = a + size_t(i) * n + j0;
            for (int s = s0; s < s1; ++s)
                kernelRowsX8(r1 - i, ai, n, packed.data() + size_t(s) * w * stripWidth, w,
                             a + size_t(i) * n + c0 + s * stripWidth, n);
        }
    }
    if (tailStart < n)
        for (int i = r0; i < r1; ++i) {
            double *row = a + size_t(i) * n;
            for (int k = j0; k < c0; ++k) {
                const double l = row[k];
                const double *src = a + size_t(k) * n;
                for (int c = tailStart; c < n; ++c)
                    row[c] -= l * src[c];
            }
        }
}

#endif

// Rows of the trailing matrix for thread t of count: contiguous, in multiples of the
// kernel's 6 rows, so that every thread's rows go through the 6-row kernel but the last few.
void rowRange(int c0, int n, int t, int count, int &r0, int &r1)
{
    const int blocks = (n - c0 + 5) / 6;
    const int b0 = int(long(blocks) * t / count), b1 = int(long(blocks) * (t + 1) / count);
    r0 = std::min(n, c0 + 6 * b0);
    r1 = std::min(n, c0 + 6 * b1);
}

} // namespace

int defaultThreadCount()
{
    const unsigned hw = std::thread::hardware_concurrency();
    return int(std::clamp(hw, 1u, 8u));
}

#ifdef LINECALC_WITH_OPENBLAS

extern "C" {
void cblas_dgemm(int order, int transA, int transB, int m, int n, int k, double alpha, const double *a, int lda,
                 const double *b, int ldb, double beta, double *c, int ldc);
void cblas_dtrsm(int order, int side, int uplo, int transA, int diag, int m, int n, double alpha, const double *a,
                 int lda, double *b, int ldb);
void openblas_set_num_threads(int threads);
}

namespace {

enum { rowMajor = 101, noTrans = 111, upper = 121, lower = 122, nonUnitDiagonal = 131, unitDiagonal = 132,
       left = 141, right = 142 };

} // namespace

// The same elimination without pivoting, in blocks whose work OpenBLAS does: per
// block column, the diagonal block is factored here (its pivots are the pivots of
// the elimination), then L21 = A21 U11^-1 and U12 = L11^-1 A12 are triangular
// solves and A22 -= L21 U12 a matrix product, all run near the machine's peak.
// Results agree with plain elimination to rounding.
int factorLU(double *a, int n, int threads)
{
    if (threads <= 0)
        threads = defaultThreadCount();
    openblas_set_num_threads(threads);
    constexpr int block = 128;
    for (int j0 = 0; j0 < n; j0 += block) {
        const int w = std::min(block, n - j0), jEnd = j0 + w;
        const int bad = factorPanel(a, n, j0, w, j0 + w);
        if (bad >= 0)
            return bad;
        if (jEnd >= n)
            break;
        const int rest = n - jEnd;
        const double *d = a + size_t(j0) * n + j0;
        cblas_dtrsm(rowMajor, right, upper, noTrans, nonUnitDiagonal, rest, w, 1.0, d, n, a + size_t(jEnd) * n + j0, n);
        cblas_dtrsm(rowMajor, left, lower, noTrans, unitDiagonal, w, rest, 1.0, d, n, a + size_t(j0) * n + jEnd, n);
        cblas_dgemm(rowMajor, noTrans, noTrans, rest, rest, w, -1.0, a + size_t(jEnd) * n + j0, n,
                    a + size_t(j0) * n + jEnd, n, 1.0, a + size_t(jEnd) * n + jEnd, n);
    }
    return -1;
}

#else

int factorLU(double *a, int n, int threads) { return factorLUPlain(a, n, threads); }

#endif

int factorLUPlain(double *a, int n, int threads)
{
    if (threads <= 0)
        threads = defaultThreadCount();
    // Below a few hundred unknowns a panel's update is too short to share.
    threads = std::clamp(threads, 1, std::max(1, n / 128));
#ifdef BEM_HAVE_X86
    const bool vectorKernel = cpuHasAvx2Fma();
#else
    const bool vectorKernel = false;
#endif
    std::vector<double> packed;
    std::atomic<int> bad{-1};
    std::barrier sync(threads);

    // Thread 0 eliminates each panel; then every thread updates its rows of the trailing matrix.
    auto work = [&](int t) {
        for (int j0 = 0; j0 < n; j0 += panelWidth) {
            const int w = std::min(panelWidth, n - j0);
            const bool last = j0 + w >= n;
            if (t == 0) {
                const int b = factorPanel(a, n, j0, w, n);
                if (b >= 0)
                    bad = b;
                else if (!last) {
                    solveRowBlock(a, n, j0, w);
#ifdef BEM_HAVE_X86
                    if (vectorKernel)
                        packRowBlock(a, n, j0, w, packed);
#endif
                }
            }
            if (threads > 1)
                sync.arrive_and_wait();
            if (bad >= 0 || last)
                return;
            int r0, r1;
            rowRange(j0 + w, n, t, threads, r0, r1);
#ifdef BEM_HAVE_X86
            if (vectorKernel)
                trailingRowsAvx2(a, n, j0, w, packed, r0, r1);
            else
#endif
                trailingRowsPlain(a, n, j0, w, r0, r1);
            if (threads > 1)
                sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread &th : pool)
        th.join();
    (void)vectorKernel;
    return bad;
}

void solveLU(const double *lu, double *b, int n)
{
    for (int i = 1; i < n; ++i) {
        const double *row = lu + size_t(i) * n;
        double s = 0;
        for (int k = 0; k < i; ++k)
            s += row[k] * b[k];
        b[i] -= s;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double *row = lu + size_t(i) * n;
        double s = 0;
        for (int k = i + 1; k < n; ++k)
            s += row[k] * b[k];
        b[i] = (b[i] - s) / row[i];
    }
}

} // namespace bem
