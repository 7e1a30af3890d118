// The vector kernels against a plain per-node transcription of the update
// equations, on grids whose rows exercise the lane shifts.
#include "kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct AlignedFloats {
    float* p = nullptr;
    std::size_t n = 0;
    explicit AlignedFloats(std::size_t count) : n(count)
    {
        p = static_cast<float*>(std::aligned_alloc(16, ((count * 4 + 15) / 16) * 16 + 16));
        std::memset(p, 0, count * 4);
    }
    ~AlignedFloats() { std::free(p); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;
    bool operator==(const AlignedFloats& o) const { return n == o.n && std::memcmp(p, o.p, n * 4) == 0; }
};

// A grid with random fields and random factor tuples (three of each kind).
struct Grid {
    unsigned nx, ny, nz, G;
    std::size_t floats;
    AlignedFloats E, H, Ca, Cb, Da, Db;
    std::vector<uint32_t> indexA, indexB;

    Grid(unsigned nx_, unsigned ny_, unsigned nz_, unsigned seed)
        : nx(nx_), ny(ny_), nz(nz_), G((nx_ + 3) / 4), floats(std::size_t(G) * ny_ * nz_ * 12),
          E(floats), H(floats), Ca(36), Cb(36), Da(36), Db(36)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (std::size_t i = 0; i < floats; ++i) {
            E.p[i] = u(rng);
            H.p[i] = u(rng);
        }
        for (int i = 0; i < 36; ++i) {
            Ca.p[i] = u(rng);
            Cb.p[i] = u(rng);
            Da.p[i] = u(rng);
            Db.p[i] = u(rng);
        }
        for (std::size_t q = 0; q < std::size_t(G) * ny * nz; ++q) {
            indexA.push_back(3 * (rng() % 3));
            indexB.push_back(3 * (rng() % 3));
        }
    }

    KernelGrid view()
    {
        KernelGrid k;
        k.E = E.p, k.H = H.p, k.Ca = Ca.p, k.Cb = Cb.p, k.Da = Da.p, k.Db = Db.p;
        k.indexA = indexA.data(), k.indexB = indexB.data();
        k.nx = nx, k.ny = ny, k.nz = nz, k.groups = G;
        return k;
    }

    // Node x runs over the whole padded row 0 ... 4G - 1.
    std::size_t at(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return (((std::size_t(z) * ny + y) * G + x % G) * 3 + c) * 4 + x / G;
    }
    std::size_t q(unsigned x, unsigned y, unsigned z) const { return (std::size_t(z) * ny + y) * G + x % G; }
    float factor(const AlignedFloats& t, const std::vector<uint32_t>& idx, unsigned x, unsigned y, unsigned z,
                 unsigned c) const
    {
        return t.p[(idx[q(x, y, z)] + c) * 4 + x / G];
    }
};

// Reference E update, one node at a time.
void referenceE(Grid& g)
{
    const float* H = g.H.p;
    for (unsigned z = 0; z < g.nz; ++z)
        for (unsigned y = 0; y < g.ny; ++y)
            for (unsigned x = 0; x < 4 * g.G; ++x) {
                const unsigned ym = y ? y - 1 : y, zm = z ? z - 1 : z;
                const float hyXm = x ? H[g.at(x - 1, y, z, 1)] : 0.0f;
                const float hzXm = x ? H[g.at(x - 1, y, z, 2)] : 0.0f;
                const float hx = H[g.at(x, y, z, 0)], hy = H[g.at(x, y, z, 1)], hz = H[g.at(x, y, z, 2)];
                const float cx = (hz - H[g.at(x, ym, z, 2)]) - (hy - H[g.at(x, y, zm, 1)]);
                const float cy = (hx - H[g.at(x, y, zm, 0)]) - (hz - hzXm);
                const float cz = (hy - hyXm) - (hx - H[g.at(x, ym, z, 0)]);
                const float curl[3] = {cx, cy, cz};
                for (unsigned c = 0; c < 3; ++c) {
                    float& e = g.E.p[g.at(x, y, z, c)];
                    const float a = g.factor(g.Ca, g.indexA, x, y, z, c) * e;
                    const float b = g.factor(g.Cb, g.indexB, x, y, z, c) * curl[c];
                    e = a + b;
                }
            }
}

void referenceH(Grid& g)
{
    const float* E = g.E.p;
    const unsigned last = 4 * g.G - 1;
    for (unsigned z = 0; z + 1 < g.nz; ++z)
        for (unsigned y = 0; y + 1 < g.ny; ++y)
            for (unsigned x = 0; x <= last; ++x) {
                const float eyXp = x < last ? E[g.at(x + 1, y, z, 1)] : 0.0f;
                const float ezXp = x < last ? E[g.at(x + 1, y, z, 2)] : 0.0f;
                const float ex = E[g.at(x, y, z, 0)], ey = E[g.at(x, y, z, 1)], ez = E[g.at(x, y, z, 2)];
                const float cx = (E[g.at(x, y + 1, z, 2)] - ez) - (E[g.at(x, y, z + 1, 1)] - ey);
                const float cy = (E[g.at(x, y, z + 1, 0)] - ex) - (ezXp - ez);
                const float cz = (eyXp - ey) - (E[g.at(x, y + 1, z, 0)] - ex);
                const float curl[3] = {cx, cy, cz};
                for (unsigned c = 0; c < 3; ++c) {
                    float& h = g.H.p[g.at(x, y, z, c)];
                    const float a = g.factor(g.Da, g.indexA, x, y, z, c) * h;
                    const float b = g.factor(g.Db, g.indexB, x, y, z, c) * curl[c];
                    h = a - b;
                }
            }
}

struct Size {
    unsigned nx, ny, nz;
};

// Rows of one group (Nx <= 4: the first group is also the last), rows whose
// length is not a multiple of 4 (padding lanes), and whole multiples.
const Size sizes[] = {{1, 3, 3}, {2, 2, 3}, {3, 4, 2}, {4, 3, 3}, {5, 3, 4}, {7, 2, 3}, {8, 3, 2}, {9, 4, 3}, {13, 3, 3}};

TEST(Kernels, UpdateEMatchesNodeFormulas)
{
    for (const Size& s : sizes) {
        Grid vec(s.nx, s.ny, s.nz, 7), ref(s.nx, s.ny, s.nz, 7);
        kernelUpdateE(vec.view(), 0, vec.nz);
        referenceE(ref);
        EXPECT_TRUE(vec.E == ref.E) << "Nx=" << s.nx << " Ny=" << s.ny << " Nz=" << s.nz;
        EXPECT_TRUE(vec.H == ref.H);
    }
}

TEST(Kernels, UpdateHMatchesNodeFormulas)
{
    for (const Size& s : sizes) {
        Grid vec(s.nx, s.ny, s.nz, 11), ref(s.nx, s.ny, s.nz, 11);
        kernelUpdateH(vec.view(), 0, vec.nz);
        referenceH(ref);
        EXPECT_TRUE(vec.H == ref.H) << "Nx=" << s.nx << " Ny=" << s.ny << " Nz=" << s.nz;
        EXPECT_TRUE(vec.E == ref.E);
    }
}

// Sets a kernel width for one scope and puts the process's one back.
struct WidthScope {
    KernelWidth saved = kernelWidth();
    explicit WidthScope(KernelWidth w) { EXPECT_TRUE(setKernelWidth(w)) << kernelWidthName(w); }
    ~WidthScope() { setKernelWidth(saved); }
};

TEST(Kernels, EveryWidthGivesTheSameBits)
{
    // Rows from one group to several vectors of the widest kind plus a
    // remainder, so that the 4-lane edges and the wide middle both run.
    const Size wide[] = {{3, 3, 3}, {8, 3, 2}, {13, 3, 3}, {20, 3, 3}, {29, 4, 3}, {37, 3, 4}, {64, 3, 3}, {71, 2, 3}};
    const std::vector<KernelWidth> widths = kernelWidthsAvailable();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.front(), KernelWidth::sse);
    for (const Size& s : wide) {
        Grid ref(s.nx, s.ny, s.nz, 19);
        // Two steps, so that H works on updated E and E on updated H.
        for (int i = 0; i < 2; ++i) {
            referenceE(ref);
            referenceH(ref);
        }
        for (KernelWidth w : widths) {
            WidthScope scope(w);
            Grid g(s.nx, s.ny, s.nz, 19);
            for (int i = 0; i < 2; ++i) {
                kernelUpdateE(g.view(), 0, g.nz);
                kernelUpdateH(g.view(), 0, g.nz);
            }
            EXPECT_TRUE(g.E == ref.E) << kernelWidthName(w) << " Nx=" << s.nx << " Ny=" << s.ny << " Nz=" << s.nz;
            EXPECT_TRUE(g.H == ref.H) << kernelWidthName(w) << " Nx=" << s.nx << " Ny=" << s.ny << " Nz=" << s.nz;
        }
    }
}

TEST(Kernels, NothingWrapsAroundTheRowEnds)
{
    // Nx = 5: G = 2, group 0 holds x = 0, 2, 4, 6 and group 1 x = 1, 3, 5, 7.
    // Hz at x = 7 (lane 3 of the last group) reaches Ey at x = 7 only: the
    // x - 1 shift for group 0 must bring 0 into x = 0.
    Grid g(5, 1, 1, 1);
    std::memset(g.E.p, 0, g.floats * 4);
    std::memset(g.H.p, 0, g.floats * 4);
    for (int i = 0; i < 36; ++i)
        g.Ca.p[i] = 0.0f, g.Cb.p[i] = 1.0f;
    g.H.p[g.at(7, 0, 0, 2)] = 1.0f;
    kernelUpdateE(g.view(), 0, g.nz);
    for (unsigned x = 0; x < 8; ++x)
        EXPECT_EQ(g.E.p[g.at(x, 0, 0, 1)], x == 7 ? -1.0f : 0.0f) << "x=" << x; // Ey = -(Hz(x) - Hz(x-1))

    // Ey at x = 0 reaches Hz at x = 0 only: the x + 1 shift for the last
    // group must bring 0 into x = 7.
    Grid h(5, 2, 2, 1);
    std::memset(h.E.p, 0, h.floats * 4);
    std::memset(h.H.p, 0, h.floats * 4);
    for (int i = 0; i < 36; ++i)
        h.Da.p[i] = 0.0f, h.Db.p[i] = 1.0f;
    h.E.p[h.at(0, 0, 0, 1)] = 1.0f;
    kernelUpdateH(h.view(), 0, h.nz);
    for (unsigned x = 0; x < 8; ++x)
        EXPECT_EQ(h.H.p[h.at(x, 0, 0, 2)], x == 0 ? 1.0f : 0.0f) << "x=" << x; // Hz = -(Ey(x+1) - Ey(x))
}

TEST(Kernels, SlabsCoverEveryPlaneOnce)
{
    // Contiguous slabs run one after the other, some of them empty, must
    // together give the one-slab result.
    const std::vector<std::vector<uint32_t>> cuts = {{0, 1, 5}, {0, 2, 3, 5}, {0, 0, 4, 4, 5, 5}};
    for (const auto& cut : cuts) {
        Grid one(6, 4, 5, 3), many(6, 4, 5, 3);
        kernelUpdateE(one.view(), 0, one.nz);
        kernelUpdateH(one.view(), 0, one.nz);
        for (std::size_t t = 0; t + 1 < cut.size(); ++t)
            kernelUpdateE(many.view(), cut[t], cut[t + 1]);
        for (std::size_t t = 0; t + 1 < cut.size(); ++t)
            kernelUpdateH(many.view(), cut[t], cut[t + 1]);
        EXPECT_TRUE(one.E == many.E) << cut.size() - 1 << " slabs";
        EXPECT_TRUE(one.H == many.H) << cut.size() - 1 << " slabs";
    }
}

TEST(Kernels, HUpdateNeedsARowAndAPlaneAbove)
{
    for (Size s : {Size{6, 1, 4}, Size{6, 4, 1}}) {
        Grid g(s.nx, s.ny, s.nz, 5), before(s.nx, s.ny, s.nz, 5);
        kernelUpdateH(g.view(), 0, g.nz);
        EXPECT_TRUE(g.H == before.H);
        EXPECT_EQ(kernelFieldEnergy(g.view()), 0.0);
    }
}

TEST(Kernels, FieldEnergyWeightsAndRange)
{
    Grid g(5, 3, 3, 1);
    std::memset(g.E.p, 0, g.floats * 4);
    std::memset(g.H.p, 0, g.floats * 4);
    g.E.p[g.at(3, 1, 1, 0)] = 2.0f;  // counted: 4 eps0
    g.E.p[g.at(6, 0, 0, 2)] = 1.0f;  // padding lane, counted
    g.H.p[g.at(0, 0, 1, 1)] = 3.0f;  // counted: 9 mu0
    g.E.p[g.at(0, 2, 0, 0)] = 5.0f;  // last row: not counted
    g.H.p[g.at(1, 0, 2, 2)] = 5.0f;  // last plane: not counted
    const double expected = 5.0 * 8.85418781762e-12 + 9.0 * 1.256637062e-06;
    EXPECT_DOUBLE_EQ(kernelFieldEnergy(g.view()), expected);
}

} // namespace
