// Boundary element solution of the quasi-static cross section: every dielectric
// block is a homogeneous region bounded by straight constant elements; conductors
// have known potential, block contacts are interfaces, free edges carry no flux.
#include "bemsolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Computes the parameters of a line from its cross section, from meshing through the dense solve
// to the displayed results. buildMesh() numbers the boundary elements and has to run before
// solve(), which assembles two matrices, factors them in place and derives impedance, effective
// permittivity and losses from charge sums. Every element carries one unknown: a potential on free
// edges, a charge on conductors, and on an interface the charge on the earlier block's side and
// the potential on the later one's. The system buffer lives only during solve(), while the mesh in
// the polygons and unknownCount connect the two calls.
#define BEM_HAVE_X86 1
#endif

#include "arbitraryline.h"

namespace bem {

namespace {

constexpr double pi = 3.141592653589793;

} // namespace

// Places the midpoint P of element r at the origin and integrates along element k in closed form.
// Both elements need a length above zero, since g is divided by the squared length and the self
// term takes its logarithm. With A - P = (1,-1) and v = (0,2) the values are s1 = -2, s2 = 2 and d
// = 2, which gives h = pi/2 and g of about -0.132.
ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k)
{
    const double ax = block.nodeX[k], ay = block.nodeY[k];
    const double vx = block.nodeX[k + 1] - ax, vy = block.nodeY[k + 1] - ay;
    const double l2 = vx * vx + vy * vy;
    // P lies on the element itself, so the general formula does not apply. The mean of the
    // logarithm over both halves gives 1 - ln(L/2), which is 1 for L = 2. The angle -pi balances
    // the other elements, which add up to +pi on an outline walked counterclockwise, so a constant
    // potential produces no flux.
    if (k == r)
        return {1.0 - std::log(0.5 * std::sqrt(l2)), -pi};

    const double px = 0.5 * (block.nodeX[r] + block.nodeX[r + 1]);
    const double py = 0.5 * (block.nodeY[r] + block.nodeY[r + 1]);
    const double apx = ax - px, apy = ay - py;
    const double bpx = apx + vx, bpy = apy + vy;
    // s1 and s2 are the positions of the two ends along the element and d is the distance of P
    // from its line, all three multiplied by the element length; the division by l2 in g removes
    // that factor.
    const double s1 = apx * vx + apy * vy;
    const double s2 = bpx * vx + bpy * vy;
    const double d = apx * vy - apy * vx;
    double t1 = std::atan2(s1, d);
    const double t2 = std::atan2(s2, d);
    double h = t2 - t1;
    // For negative d the two angles can lie on either side of the jump of atan2. With A - P =
    // (-1,-1) and v = (0,2) they are -3pi/4 and 3pi/4, so h = 3pi/2 becomes -pi/2. t1 has to move
    // along, because g uses t1 - t2 and must see the same angle.
    if (h > pi) {
        h -= 2 * pi;
        t1 += 2 * pi;
    }
    const double g = ((0.5 * std::log(apx * apx + apy * apy) - 1.0) * s1 + t1 * d
                      - (0.5 * std::log(bpx * bpx + bpy * bpy) - 1.0) * s2 - t2 * d)
                     / l2;
    return {g, h};
}

namespace {

// Unblocked elimination of the panel columns j0 .. j0+w-1 over rows j0 .. n-1.
int factorPanel(double *a, int n, int j0, int w)
{
    const int jEnd = j0 + w;
    for (int j = j0; j < jEnd; ++j) {
        const double pivot = a[size_t(j) * n + j];
        // Written as a negated comparison so that NaN fails as well as zero; the second test
        // catches infinity. Without it the division below would spread such values through the
        // rest of the matrix.
        if (!(std::fabs(pivot) > 0) || !std::isfinite(pivot))
            return j;
        const double *pivotRow = a + size_t(j) * n;
        for (int i = j + 1; i < n; ++i) {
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

// Trailing update without vector kernels: A22 -= L21 U12, row by row.
void trailingUpdatePlain(double *a, int n, int j0, int w)
{
    const int c0 = j0 + w;
    for (int i = c0; i < n; ++i) {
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

// Six rows of two 4-double vectors need 12 accumulators; with two vectors for B and one for the
// broadcast value that makes 15 of the 16 registers AVX2 offers in 64-bit mode. A full chunk of 32
// strips at panel width 32 takes 32 * 32 * 8 doubles, or 64 KiB.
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

// Trailing update with the panel's row block packed into strips of 8 columns,
// worked through in chunks that stay in the second-level cache.
void trailingUpdateAvx2(double *a, int n, int j0, int w, std::vector<double> &packed)
{
    const int c0 = j0 + w;
    const int cols = n - c0;
    const int strips = cols / stripWidth;
    const int tailStart = c0 + strips * stripWidth;

    // The buffer is kept by the caller. The trailing part shrinks from panel to panel, so the
    // first call needs the most space and later ones reuse it.
    packed.resize(size_t(strips) * w * stripWidth);
    for (int s = 0; s < strips; ++s) {
        double *dst = packed.data() + size_t(s) * w * stripWidth;
        for (int k = 0; k < w; ++k) {
            // In the matrix, consecutive rows of a strip lie n doubles apart; the copy puts the w
            // rows of 8 values next to each other, in the order in which the kernel reads them.
            const double *src = a + size_t(j0 + k) * n + c0 + s * stripWidth;
            std::copy(src, src + stripWidth, dst + k * stripWidth);
        }
    }

    for (int s0 = 0; s0 < strips; s0 += stripsPerChunk) {
        const int s1 = std::min(strips, s0 + stripsPerChunk);
        int i = c0;
        for (; i + kernelRows <= n; i += kernelRows) {
            const double *ai = a + size_t(i) * n + j0;
            for (int s = s0; s < s1; ++s)
                kernel6x8(ai, n, packed.data() + size_t(s) * w * stripWidth, w,
                          a + size_t(i) * n + c0 + s * stripWidth, n);
        }
        if (i < n) {
            const double *ai = a + size_t(i) * n + j0;
            for (int s = s0; s < s1; ++s)
                kernelRowsX8(n - i, ai, n, packed.data() + size_t(s) * w * stripWidth, w,
                             a + size_t(i) * n + c0 + s * stripWidth, n);
        }
    }

    // These columns were not packed, so they are read from the row block in the matrix, which the
    // strip loop above does not change.
    if (tailStart < n)
        for (int i = c0; i < n; ++i) {
            double *row = a + size_t(i) * n;
            for (int k = j0; k < c0; ++k) {
                const double l = row[k];
                const double *src = a + size_t(k) * n;
                for (int c = tailStart; c < n; ++c)
                    row[c] -= l * src[c];
            }
        }
}

// The processor is asked once, at the first call; the static keeps the answer for later
// factorizations.
bool cpuHasAvx2Fma()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

#endif

} // namespace

// Per panel the order is fixed: the panel supplies L, the row block turns into U with it, and the
// trailing update needs both before the next panel can start. The matrix is overwritten; after a
// bad pivot it is left partly factored and must not go to solveLU().
int factorLU(double *a, int n)
{
#ifdef BEM_HAVE_X86
    const bool vectorKernel = cpuHasAvx2Fma();
    std::vector<double> packed;
#endif
    for (int j0 = 0; j0 < n; j0 += panelWidth) {
        const int w = std::min(panelWidth, n - j0);
        const int bad = factorPanel(a, n, j0, w);
        if (bad >= 0)
            return bad;
        // The last panel, the only one that can be narrower than panelWidth, has nothing to its
        // right or below.
        if (j0 + w >= n)
            break;
        solveRowBlock(a, n, j0, w);
#ifdef BEM_HAVE_X86
        if (vectorKernel) {
            trailingUpdateAvx2(a, n, j0, w, packed);
            continue;
        }
#endif
        trailingUpdatePlain(a, n, j0, w);
    }
    return -1;
}

// Forward substitution with the unit lower triangle, then backward substitution with U, both
// within b. The factors are only read, so one factorization serves several right-hand sides.
// Requires that factorLU() returned -1, as the second loop divides by every diagonal element.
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

// ---------------------------------------------------------------------------
// Mesh, assembly and post-processing of the arbitrary line.

namespace {

// The tolerance is absolute and applies to x and y separately, so it does not scale with the size
// of the polygons.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) <= 1e-12 && std::fabs(a.y() - b.y()) <= 1e-12;
}

// Puts the vertices of every polygon that lie inside an edge of another polygon
// into that edge, so touching polygons end up with identical vertex pairs.
void insertSharedVertices(QList<CrossSectionPolygon> &polygons)
{
    constexpr double tol = 1e-10;
    for (qsizetype i = polygons.size() - 1; i >= 0; --i)
        for (qsizetype j = polygons.size() - 1; j >= 0; --j) {
            if (i == j)
                continue;
            const QPolygonF vertices = polygons[i].points;
            QPolygonF &target = polygons[j].points;
            for (const QPointF &p : vertices)
                for (qsizetype e = 0; e + 1 < target.size(); ++e) {
                    const QPointF c = target[e], d = target[e + 1];
                    // The margin keeps points on horizontal and vertical edges, whose bounding box
                    // has no height or width, from being lost to rounding.
                    if (p.x() < std::min(c.x(), d.x()) - tol || p.x() > std::max(c.x(), d.x()) + tol
                        || p.y() < std::min(c.y(), d.y()) - tol || p.y() > std::max(c.y(), d.y()) + tol)
                        continue;
                    if ((std::fabs(p.x() - c.x()) <= tol && std::fabs(p.y() - c.y()) <= tol)
                        || (std::fabs(p.x() - d.x()) <= tol && std::fabs(p.y() - d.y()) <= tol))
                        continue;
                    const double cross = (d.y() - p.y()) * (c.x() - p.x()) - (c.y() - p.y()) * (d.x() - p.x());
                    if (std::fabs(cross) > tol)
                        continue;
                    target.insert(e + 1, p);
                }
        }
}

// The partner's edge of an interface with block k between the points a and b
// becomes a conductor edge.
void markConductorOnPartner(CrossSectionPolygon &partner, int k, const QPointF &a, const QPointF &b, int code)
{
    for (int e = 0; e < partner.edgeCount(); ++e) {
        if (partner.edgeType[e] != k)
            continue;
        const QPointF &p = partner.points[e], &q = partner.points[e + 1];
        if ((samePoint(p, b) && samePoint(q, a)) || (samePoint(p, a) && samePoint(q, b))) {
            partner.edgeType[e] = code;
            return;
        }
    }
}

// Marks the edges that touch an earlier polygon (interfaces and conductor contacts).
void classifyEdges(QList<CrossSectionPolygon> &polygons)
{
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        CrossSectionPolygon &pi = polygons[i];
        const int edges = pi.edgeCount();
        // Every edge starts as free. A later polygon can still change the entries of this one, so
        // the types are final only after the whole list has been processed.
        pi.edgeType = QList<int>(edges, -1);
        pi.edgeBlock = QList<int>(edges, -1);
        pi.edgeFirstNode = QList<int>(edges + 1, -1);
        for (int e = 0; e < edges; ++e) {
            const QPointF from = pi.points[e], to = pi.points[e + 1];
            for (qsizetype k = 0; k < i; ++k) {
                CrossSectionPolygon &pk = polygons[k];
                const QPolygonF &kp = pk.points;
                const int kEdges = pk.edgeCount();
                if (kEdges == 0)
                    continue;
                qsizetype c = -1;
                for (qsizetype q = 0; q < kp.size(); ++q)
                    if (samePoint(kp[q], to)) {
                        c = q;
                        break;
                    }
                if (c < 0)
                    continue;
                int match;
                // First looks for the edge running the opposite way, from the found vertex to its
                // successor; otherwise the edge that ends in this vertex is tried.
                if (c + 1 < kp.size() && samePoint(kp[c + 1], from)) {
                    match = int(c);
                } else {
                    const int prev = c == 0 ? kEdges - 1 : int(c) - 1;
                    if (!samePoint(kp[prev], from))
                        continue;
                    match = prev;
                }
                if (pk.edgeType[match] < -1)
                    continue;
                if (pi.isConductor()) {
                    const int partner = pk.edgeType[match];
                    // A conductor keeps its negative code in the permittivity field. The old type
                    // has to be read before this line, as it is the only link to the block on the
                    // other side.
                    pk.edgeType[match] = int(pi.permittivity);
                    // A conductor listed after both blocks it separates lies on an
                    // interface: it is a conductor for the partner block as well.
                    if (partner >= 0 && partner < polygons.size())
                        markConductorOnPartner(polygons[partner], int(k), kp[match], kp[match + 1],
                                               int(pi.permittivity));
                } else {
                    pi.edgeType[e] = pk.isDielectric() ? int(k) : int(pk.permittivity);
                    if (pk.isDielectric())
                        pk.edgeType[match] = int(i);
                    pi.edgeFirstNode[e] = match;
                }
                break;
            }
        }
    }
}

} // namespace

void ArbitraryLine::buildMesh()
{
    calculationError.clear();
    unknownCount = 0;
    for (CrossSectionPolygon &p : polygons)
        p.clearMesh();

    // Changes the outlines themselves. Building the mesh again does no harm, because vertices
    // already present are recognised as end points and skipped.
    insertSharedVertices(polygons);
    classifyEdges(polygons);

    // Discretization: own edges get their elements (with short corner elements at
    // both ends), shared edges reuse the earlier block's nodes in reverse order.
    long long n = 0;
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        CrossSectionPolygon &block = polygons[i];
        if (!block.isDielectric()) {
            // Conductors get no elements of their own: their edges now live on as codes in the
            // blocks they touch.
            block.edgeType.clear();
            block.edgeBlock.clear();
            block.edgeFirstNode.clear();
            continue;
        }
        const int edges = block.edgeCount();
        QPointF closing = edges > 0 ? block.points[edges] : QPointF();
        for (int e = 0; e < edges; ++e) {
            const int type = block.edgeType[e];
            if (type < 0 || type >= i) {
                const QPointF a = block.points[e], b = block.points[e + 1];
                const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
                const double density = type == -1 ? 0.33 : 1.0;
                const double wanted = len / elementSize * density + 0.9;
                // A zero element size (a mesh line without it) leaves every edge at the
                // minimum count; the conversion itself must not overflow.
                const bool fits = wanted > -2147483648.0 && wanted < 2147483648.0;
                const int count = fits ? std::max(int(wanted), meshMinCount) : meshMinCount;
                // Checked before any node is appended, so an extreme edge length cannot fill the
                // memory first. The sum is formed in long long and cannot overflow; the value one
                // above the limit tells the code after the loops that the mesh was refused.
                if (n + count + 2 > maxUnknowns) {
                    n = maxUnknowns + 1LL;
                    break;
                }
                const double dx = (b.x() - a.x()) / count, dy = (b.y() - a.y()) / count;
                block.edgeFirstNode[e] = int(block.nodeX.size());
                block.edgeBlock[e] = int(n);
                block.nodeX.append(a.x());
                block.nodeY.append(a.y());
                block.nodeX.append(a.x() + 0.1 * dx);
                block.nodeY.append(a.y() + 0.1 * dy);
                for (int k = 1; k < count; ++k) {
                    block.nodeX.append(a.x() + k * dx);
                    block.nodeY.append(a.y() + k * dy);
                }
                block.nodeX.append(a.x() + (count - 0.1) * dx);
                block.nodeY.append(a.y() + (count - 0.1) * dy);
                n += count + 2;
            } else {
                CrossSectionPolygon &owner = polygons[type];
                const int m = block.edgeFirstNode[e];
                // The owner precedes this block in the list, so its node numbers are complete,
                // including the end entry that edgeFirstNode[m + 1] needs for its last edge.
                const int a = owner.edgeFirstNode[m], b = owner.edgeFirstNode[m + 1];
                block.edgeBlock[e] = owner.edgeBlock[m];
                owner.edgeBlock[m] = int(n);
                block.edgeFirstNode[e] = int(block.nodeX.size());
                n += b - a;
                for (int k = b; k > a; --k) {
                    block.nodeX.append(owner.nodeX[k]);
                    block.nodeY.append(owner.nodeY[k]);
                }
                if (e == edges - 1)
                    closing = QPointF(owner.nodeX[a], owner.nodeY[a]);
            }
        }
        // Also catches the shared edges, which add their elements without a check of their own.
        if (n > maxUnknowns)
            break;
        if (edges > 0) {
            block.nodeX.append(closing.x());
            block.nodeY.append(closing.y());
        }
        block.edgeFirstNode[edges] = int(block.nodeX.size()) - 1;
    }

    if (n > maxUnknowns) {
        // A refused mesh is removed completely, so no half-built block remains next to an
        // unknownCount of 0.
        for (CrossSectionPolygon &p : polygons)
            p.clearMesh();
        unknownCount = 0;
        calculationError = tr("The mesh would need more than %1 elements; increase the element size "
                              "in the mesh line.")
                               .arg(maxUnknowns);
        return;
    }
    unknownCount = int(n);
}

namespace {

// Unknown number of the first element of every dielectric block, in list order.
QList<int> blockFirstUnknowns(const QList<CrossSectionPolygon> &polygons)
{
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

// Writes one equation per element, taken at its midpoint, for both matrices and all four
// right-hand sides. A is the system without dielectrics, B the one with them. Returns false when
// there is no mesh or no memory; solve() rules out the first case beforehand.
bool ArbitraryLine::assembleSystem()
{
    const int n = unknownCount;
    // The old buffer goes first, so two systems never occupy memory at the same time.
    systemBuffer.reset();
    if (n <= 0)
        return false;
    // Two n x n matrices and four vectors. The conversion to size_t comes before the product
    // because n * n leaves the int range from n = 46341 on.
    const size_t count = 2 * size_t(n) * n + 4 * size_t(n);
    // The trailing parentheses set all values to zero, which the additions below rely on. With
    // nothrow a failed request gives a null pointer instead of an exception.
    systemBuffer.reset(new (std::nothrow) double[count]());
    if (!systemBuffer)
        return false;

    double *A = matrixA(), *B = matrixB();
    double *rhs[4] = {rightHandSide(0), rightHandSide(1), rightHandSide(2), rightHandSide(3)};
    const QList<int> first = blockFirstUnknowns(polygons);

    for (qsizetype i = 0; i < polygons.size(); ++i) {
        const CrossSectionPolygon &block = polygons[i];
        if (first[i] < 0)
            continue;
        const double er = block.permittivity;
        const int elements = int(block.nodeX.size()) - 1;
        for (int r = 0; r < elements; ++r) {
            const size_t row = size_t(first[i] + r) * n;
            for (int e = 0; e < block.edgeCount(); ++e) {
                const int t = block.edgeType[e];
                const int k0 = block.edgeFirstNode[e], cnt = block.elementCount(e);
                for (int m = 0; m < cnt; ++m) {
                    const int k = k0 + m;
                    const int c = first[i] + k;
                    const bem::ElementIntegrals gh = bem::elementIntegrals(block, r, k);
                    // On a free edge the flux is zero and g drops out; the unknown is the
                    // potential, so only the angle enters.
                    if (t == -1) {
                        A[row + c] += gh.h;
                        B[row + c] += gh.h;
                    } else if (t < 0) {
                        // The potential is known here and the unknown is the element's charge. In
                        // B it includes the permittivity, so g is divided by er to get back to the
                        // field in this block.
                        A[row + c] += gh.g;
                        B[row + c] += gh.g / er;
                        // Known potentials move to the right-hand side: code -2 has potential 1 in
                        // all four cases, code -4 has -1 in the first two and +1 in the last two.
                        // Code -3 has potential 0 and contributes nothing.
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
                        // An interface has two unknowns, one stored on each side. The later block
                        // holds the potential in its own column and takes the charge from the
                        // partner's, with a minus sign because flux leaving one block enters the
                        // other. The earlier block has the roles reversed; both branches and
                        // energySums() must agree on this.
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
    return true;
}

// Finds the largest absolute potential on the free edges, where the solution x directly holds
// potentials. For these edges edgeBlock is the block's own first unknown, not a partner's. Returns
// 0 without free edges.
double ArbitraryLine::borderPotential(const double *x) const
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

// Adds up potential times charge over the boundary of each block and returns the total; dSum
// weights each block with its lossValue. sameSign has to match the right-hand side behind x: false
// for 0 and 1, where code -4 is at -1, and true for 2 and 3.
double ArbitraryLine::energySums(const double *x, bool sameSign, double &dSum, double &pLoss) const
{
    const QList<int> first = blockFirstUnknowns(polygons);
    const int n = unknownCount;
    const double sqrtRho = std::sqrt(rho);
    double total = 0, qp = 0, qn = 0, wp = 0, wn = 0;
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
                } else if (t == -4) {
                    s += sameSign ? v : -v;
                } else if (t >= 0) {
                    const int p = block.edgeBlock[e] + (cnt - 1 - m);
                    if (p < 0 || p >= n)
                        continue;
                    // One of the two factors is the potential and the other the charge, depending
                    // on the side. The two sides enter with opposite signs and cancel in the
                    // total, but not in dSum when the loss values of the blocks differ.
                    s += i < t ? v * x[p] : -v * x[p];
                }
                // Code -3 is included here although it adds nothing to s: at zero potential it
                // still carries charge and current.
                if (isConductorCode(t)) {
                    const int k = k0 + m;
                    const double len = std::hypot(block.nodeX[k + 1] - block.nodeX[k],
                                                  block.nodeY[k + 1] - block.nodeY[k]);
                    if (v >= 0) {
                        qp += v;
                        // v is the charge of the whole element, so v * v / len is the squared
                        // density times the length. With rho = 1 and two elements of length 1,
                        // charges 1 and 1 give 2 / 2^2 = 0.5, while 2 and 0 give 4 / 2^2 = 1:
                        // crowded charge costs more.
                        wp += sqrtRho * v * v / len;
                    } else {
                        qn -= v;
                        wn += sqrtRho * v * v / len;
                    }
                }
            }
        }
        total += s;
        dSum += block.lossValue * s;
    }
    // A conductor side without charge adds no loss (instead of 0/0).
    pLoss = (qn > 0 ? wn / (qn * qn) : 0) + (qp > 0 ? wp / (qp * qp) : 0);
    return total;
}

// Runs assembly, factorization and evaluation, then updates the stored parameters and the view.
// Returns the largest potential on the free edges over all solved cases, or 0 with
// calculationError set. Results are written only after the charge check, so a failed run leaves
// the earlier ones in place.
double ArbitraryLine::solve()
{
    const int n = unknownCount;
    if (n <= 0) {
        // Keep the mesher's message when it refused the mesh.
        if (calculationError.isEmpty())
            calculationError = tr("The cross section has no dielectric block to mesh.");
        return 0;
    }
    calculationError.clear();
    if (!assembleSystem()) {
        calculationError = tr("Not enough memory for the %1 boundary elements (%2 MB needed).")
                               .arg(n)
                               .arg(16.0 * n * (n + 2.0) / 1048576.0, 0, 'f', 0);
        return 0;
    }
    // Frees the buffer on every way out from here on; A, B and the right-hand sides point into it
    // and must not be used afterwards.
    struct Release {
        std::unique_ptr<double[]> &buffer;
        ~Release() { buffer.reset(); }
    } release{systemBuffer};

    auto singular = [&](int row) {
        calculationError =
            tr("The boundary element system cannot be solved (zero pivot at element %1 of %2).\n"
               "Check the definition for degenerate polygons.")
                .arg(row + 1)
                .arg(n);
        return 0.0;
    };

    double *A = matrixA(), *B = matrixB();
    double d0, p0, d1, p1;
    int bad = bem::factorLU(A, n);
    if (bad >= 0)
        return singular(bad);
    // The solution replaces the right-hand side, so the two evaluations below read it from the
    // same place.
    bem::solveLU(A, rightHandSide(0), n);
    double border = borderPotential(rightHandSide(0));
    double s0 = energySums(rightHandSide(0), false, d0, p0);

    bad = bem::factorLU(B, n);
    if (bad >= 0)
        return singular(bad);
    bem::solveLU(B, rightHandSide(1), n);
    border = std::max(border, borderPotential(rightHandSide(1)));
    double c1 = energySums(rightHandSide(1), false, d1, p1);

    double s2 = 0, c3 = 0, d3 = 0, p3 = 0;
    if (isDifferential) {
        double d2, p2;
        // A still holds its factors, so the second excitation costs only a substitution.
        bem::solveLU(A, rightHandSide(2), n);
        border = std::max(border, borderPotential(rightHandSide(2)));
        s2 = energySums(rightHandSide(2), true, d2, p2);
        bem::solveLU(B, rightHandSide(3), n);
        border = std::max(border, borderPotential(rightHandSide(3)));
        c3 = energySums(rightHandSide(3), true, d3, p3);
    }
    // Without ground the conductors at +1 and -1 form the line by themselves. Twice the unit
    // voltage gives four times the sum, so a sum of 8 stands for 2.
    if (!hasGround) {
        c1 *= 0.25;
        s0 *= 0.25;
    }
    // Without charge on the conductors there is no line (for example a signal
    // conductor that touches no dielectric block); keep the previous results.
    if (!(s0 > 0 && c1 > 0 && std::isfinite(s0) && std::isfinite(c1))
        || (isDifferential && !(s2 > 0 && c3 > 0 && std::isfinite(s2) && std::isfinite(c3)))) {
        calculationError = tr("The conductors carry no charge: every conductor must touch a dielectric block.");
        return 0;
    }

    constexpr double c0eps0 = 0.0026544187292520845, eps0 = 8.854187817e-12;
    length = readSI(rows::length);
    frequency = readSI(rows::frequency);
    // For rho = 1.72e-8, a frequency of 1e9 and muR = 1 this gives about 2.1e-6.
    skinDepth = std::sqrt(rho / (frequency * phys::pi * muR * 1.2566370614e-6));

    capacitance = c1;
    epsEff = capacitance / s0;
    // Geometric mean of the sums with and without dielectric: s0 = 1 and capacitance = 4 give
    // epsEff = 4 and z0 of about 376.73 / 2 = 188.4.
    z0 = 1.0 / (c0eps0 * std::sqrt(s0 * capacitance));
    lossFactorD = z0 * d1 * phys::pi * eps0;
    lossFactorC = p1 * 0.5 / unitFactor;

    if (isDifferential) {
        // Up to here z0 and epsEff describe the odd case, with the conductors at opposite
        // potentials, so they are copied before the even values follow. capacitance is then
        // replaced by the even sum.
        zOdd = 2 * z0;
        epsEffOdd = epsEff;
        lossFactorC = p1 / unitFactor;
        capacitance = c3;
        epsEffEven = c3 / s2;
        zEven = 2.0 / (c0eps0 * std::sqrt(c3 * s2));
        lossFactorDEven = zEven * d3 * phys::pi * eps0 * 0.5;
        lossFactorCEven = p3 / unitFactor;
        analyze();
        view->setRfText(0, QString::number(zEven, 'g', 6));
        view->setRfText(1, QString::number(zOdd, 'g', 6));
        view->setRfText(2, QString::number(angleEven, 'g', 6));
        view->setRfText(3, QString::number(angleOdd, 'g', 6));
    } else {
        analyze();
        view->setRfText(0, QString::number(z0, 'g', 6));
        view->setRfText(1, QString::number(angle, 'g', 6));
    }
    view->setParameterText(rows::resistivity, QString::number(rho, 'g', 6));
    showResults();
    return border;
}
