// The rank layer across processes; run under mpirun with 2 and 3 ranks.
// Every rank runs every test in the same order (the collectives must
// match), and the ranks agree on the outcome at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fieldpoints.h"
#include "ranks.h"

namespace {

// A small field array in the 4-lane layout: planes of Ny * G groups of
// three 4-float vectors. Each rank holds its own planes and one halo plane
// on either side, so local plane i is global plane begin - 1 + i.
constexpr uint32_t kNx = 5, kNy = 3, kNz = 7, kGroups = (kNx + 3) / 4;
constexpr std::size_t kPlaneFloats = std::size_t(kNy) * kGroups * 12;

float valueAt(uint32_t z, std::size_t i) { return float(z) * 1000.0f + float(i) + 0.25f; }

struct Slab {
    PlaneRange own;
    std::vector<float> field;
    float* plane(uint32_t z) { return field.data() + (z + 1 - own.begin) * kPlaneFloats; }
    int below() const { return Ranks::rank() - 1; }
    int above() const { return Ranks::rank() + 1 < Ranks::size() ? Ranks::rank() + 1 : -1; }
};

Slab mySlab(float sign)
{
    Slab s;
    s.own = splitPlanes(kNz, unsigned(Ranks::size()))[size_t(Ranks::rank())];
    s.field.assign((s.own.count() + 2) * kPlaneFloats, -1.0f);
    for (uint32_t z = s.own.begin; z < s.own.end; ++z)
        for (std::size_t i = 0; i < kPlaneFloats; ++i)
            s.plane(z)[i] = sign * valueAt(z, i);
    return s;
}

TEST(RanksMpi, SizeAndRankComeFromTheLauncher)
{
    EXPECT_TRUE(Ranks::usesMpi());
    const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(Ranks::size(), std::atoi(size));
    EXPECT_GE(Ranks::rank(), 0);
    EXPECT_LT(Ranks::rank(), Ranks::size());
}

// H goes up before the E update (plane z reads H of z - 1), E goes down
// before the H update (plane z reads E of z + 1).
TEST(RanksMpi, HaloPlanesComeFromTheNeighbours)
{
    Slab h = mySlab(1.0f), e = mySlab(-1.0f);
    PlaneExchange up, down;
    ASSERT_TRUE(up.start(h.plane(h.own.end - 1), h.above(), h.plane(h.own.begin - 1), h.below(), kPlaneFloats, 1));
    ASSERT_TRUE(down.start(e.plane(e.own.begin), e.below(), e.plane(e.own.end), e.above(), kPlaneFloats, 2));
    EXPECT_TRUE(up.pending());
    EXPECT_TRUE(up.finish());
    EXPECT_TRUE(down.finish());
    EXPECT_FALSE(down.pending());

    const bool first = Ranks::rank() == 0, last = Ranks::rank() + 1 == Ranks::size();
    for (std::size_t i = 0; i < kPlaneFloats; ++i) {
        // Where there is no neighbour the halo stays as it was.
        EXPECT_EQ(h.plane(h.own.begin - 1)[i], first ? -1.0f : valueAt(h.own.begin - 1, i)) << i;
        EXPECT_EQ(e.plane(e.own.end)[i], last ? -1.0f : -valueAt(e.own.end, i)) << i;
        // And what was sent is untouched.
        EXPECT_EQ(h.plane(h.own.end - 1)[i], valueAt(h.own.end - 1, i));
    }
}

// A plane of a real grid (a few hundred kilobytes) takes the large-message
// path of the transport, not the small one of the tests above.
TEST(RanksMpi, LargePlanesArrive)
{
    const std::size_t floats = std::size_t(64) * 251 * 12;
    std::vector<float> send(floats), receive(floats, -1.0f);
    for (std::size_t i = 0; i < floats; ++i)
        send[i] = float(Ranks::rank()) * 1e6f + float(i);
    const int above = Ranks::rank() + 1 < Ranks::size() ? Ranks::rank() + 1 : -1;
    PlaneExchange x;
    ASSERT_TRUE(x.start(send.data(), above, Ranks::rank() > 0 ? receive.data() : nullptr, Ranks::rank() - 1, floats, 3));
    ASSERT_TRUE(x.finish());
    for (std::size_t i = 0; Ranks::rank() > 0 && i < floats; i += 997)
        ASSERT_EQ(receive[i], float(Ranks::rank() - 1) * 1e6f + float(i)) << i;
}

// Two exchanges in flight in the same direction are kept apart by their tags.
TEST(RanksMpi, ExchangesInFlightTogetherDoNotMix)
{
    Slab a = mySlab(1.0f), b = mySlab(-1.0f);
    PlaneExchange first, second;
    ASSERT_TRUE(second.start(b.plane(b.own.end - 1), b.above(), b.plane(b.own.begin - 1), b.below(), kPlaneFloats, 8));
    ASSERT_TRUE(first.start(a.plane(a.own.end - 1), a.above(), a.plane(a.own.begin - 1), a.below(), kPlaneFloats, 7));
    EXPECT_TRUE(first.finish());
    EXPECT_TRUE(second.finish());
    if (Ranks::rank() > 0)
        for (std::size_t i = 0; i < kPlaneFloats; ++i) {
            EXPECT_EQ(a.plane(a.own.begin - 1)[i], valueAt(a.own.begin - 1, i));
            EXPECT_EQ(b.plane(b.own.begin - 1)[i], -valueAt(b.own.begin - 1, i));
        }
}

// Per-plane terms whose sum depends on the order of addition: gathered in
// rank order, they add up to the bits of one process.
TEST(RanksMpi, GatheredTermsSumAsInOneProcess)
{
    const std::vector<double> terms = {1e16, 1.0, -1e16, 1.0, 3.0, 1e-3, 0.1};
    ASSERT_EQ(terms.size(), kNz);
    double oneProcess = 0.0;
    for (double t : terms)
        oneProcess += t;
    const PlaneRange own = splitPlanes(kNz, unsigned(Ranks::size()))[size_t(Ranks::rank())];
    const std::vector<double> mine(terms.begin() + own.begin, terms.begin() + own.end);

    const std::vector<double> all = Ranks::gatherAll(mine);
    EXPECT_EQ(all, terms);
    double sum = 0.0;
    for (double t : all)
        sum += t;
    EXPECT_EQ(std::memcmp(&sum, &oneProcess, sizeof sum), 0);

    const std::vector<double> atRoot = Ranks::gatherRoot(mine);
    if (Ranks::root())
        EXPECT_EQ(atRoot, terms);
    else
        EXPECT_TRUE(atRoot.empty());
}

TEST(RanksMpi, GatherTakesUnevenAndEmptyContributions)
{
    // Rank r sends r values r, r, ...: rank 0 sends none.
    const int r = Ranks::rank();
    const std::vector<float> mine(static_cast<std::size_t>(r), static_cast<float>(r));
    std::vector<float> expected;
    for (int k = 0; k < Ranks::size(); ++k)
        expected.insert(expected.end(), size_t(k), float(k));
    EXPECT_EQ(Ranks::gatherAll(mine), expected);
    const std::vector<float> atRoot = Ranks::gatherRoot(mine);
    EXPECT_EQ(atRoot, Ranks::root() ? expected : std::vector<float>{});
}

TEST(RanksMpi, AgreeGivesEveryRankTheLowestFailure)
{
    const int last = Ranks::size() - 1, r = Ranks::rank();
    EXPECT_EQ(Ranks::agree(0, ""), 0);
    EXPECT_EQ(Ranks::agree(r == last ? -27 : 0, r == last ? "deliberate failure (agreement test)" : ""), -27);
    // Ranks 1 and up fail with different codes: rank 1's wins everywhere.
    EXPECT_EQ(Ranks::agree(r >= 1 ? -40 - r : 0, "deliberate failure (agreement test)"), -41);
}

// Only rank 0 reads the input file; the others get its bytes, or nothing
// when rank 0 could not load it.
TEST(RanksMpi, InputTextComesFromRootAlone)
{
    const char input[] = "Sim 1e-6 4 0 out.dat\nBoundary 2 2 2 2 2 2\n";
    char* text = nullptr;
    std::size_t length = 0;
    if (Ranks::root()) {
        length = sizeof input - 1;
        text = static_cast<char*>(std::malloc(length + 1));
        std::memcpy(text, input, length + 1);
    }
    char* shared = Ranks::shareText(text, &length);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(length, sizeof input - 1);
    EXPECT_STREQ(shared, input);
    if (Ranks::root()) {
        EXPECT_EQ(shared, text);
    }
    std::free(shared);

    std::size_t none = 0;
    EXPECT_EQ(Ranks::shareText(nullptr, &none), nullptr);
}

TEST(RanksMpi, AnyOfSetsWhatAnyRankSet)
{
    // Flag k is set by rank k only; the last flag by none.
    std::vector<unsigned char> flags(size_t(Ranks::size()) + 1, 0);
    flags[size_t(Ranks::rank())] = 1;
    Ranks::anyOf(flags);
    for (int k = 0; k < Ranks::size(); ++k)
        EXPECT_EQ(flags[size_t(k)], 1) << k;
    EXPECT_EQ(flags.back(), 0);
}

TEST(RanksMpi, RootBroadcastsBytesAndValues)
{
    std::vector<char> bytes;
    if (Ranks::root())
        bytes = {'S', 'i', 'm', ' ', '1', '\0', 'x'};
    ASSERT_TRUE(Ranks::broadcast(bytes));
    EXPECT_EQ(bytes, (std::vector<char>{'S', 'i', 'm', ' ', '1', '\0', 'x'}));

    // A file only rank 0 could read: the others get an empty text too.
    std::vector<char> none;
    ASSERT_TRUE(Ranks::broadcast(none));
    EXPECT_TRUE(none.empty());

    EXPECT_EQ(Ranks::broadcastValue(Ranks::root() ? 17 : -1), 17);
    EXPECT_EQ(Ranks::maxOf(1.5 * Ranks::rank()), 1.5 * (Ranks::size() - 1));
    EXPECT_EQ(Ranks::maxOf(uint64_t(Ranks::rank()) << 40), uint64_t(Ranks::size() - 1) << 40);
}

// A probe path through every plane, read out of order and with repeats:
// rank 0 gets each value, and its sum in path order is that of one process.
TEST(RanksMpi, FieldPointsBringEveryRanksValuesToRoot)
{
    Slab s = mySlab(1.0f);
    std::vector<uint64_t> path;
    for (uint32_t z = kNz; z-- > 0;)
        for (std::size_t i : {std::size_t(5), std::size_t(0), kPlaneFloats - 1, std::size_t(5)})
            path.push_back(uint64_t(z) * kPlaneFloats + i);
    FieldPoints points;
    for (uint64_t p : path)
        points.add(p);
    points.seal(kPlaneFloats);
    // Halo planes are stored too but not sent: their owner sends them.
    points.gather(s.plane(s.own.begin), s.own.begin, s.own);
    if (!Ranks::root())
        return;
    double gathered = 0.0, oneProcess = 0.0;
    for (uint64_t p : path) {
        const float expected = valueAt(uint32_t(p / kPlaneFloats), p % kPlaneFloats);
        EXPECT_EQ(points.value(p), expected) << p;
        gathered += points.value(p) * 1e-7;
        oneProcess += expected * 1e-7;
    }
    EXPECT_EQ(std::memcmp(&gathered, &oneProcess, sizeof gathered), 0);
}

} // namespace

int main(int argc, char** argv)
{
    Ranks::init(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    // Only rank 0 prints; a failure elsewhere is named through agree().
    status = Ranks::agree(status, "a test failed on this rank");
    Ranks::finalize();
    return status;
}
