// The rank layer in one process: the slab split, and the collectives that
// must leave a plain (unlaunched) run exactly as it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fieldpoints.h"
#include "ranks.h"

namespace {

// One row of the split table. Only the exclusive ends are listed, since each range has to begin
// where the one before it ended.
struct SplitCase {
    uint32_t planes;
    unsigned parts;
    std::vector<uint32_t> ends; // empty: refused
};

TEST(RanksSplit, PlanesGoToRangesInOrderWithTheRemainderFirst)
{
    // For 10 planes in 3 parts, 10 / 3 is 3 with 1 left over, so the counts are 4, 3, 3 and the
    // ends 4, 7, 10. Likewise 251 in 4 gives 63, 63, 63, 62. The default minimum of two planes
    // refuses 5 in 3 (6 needed) and even 1 in 1.
    const SplitCase cases[] = {
        {10, 3, {4, 7, 10}}, {6, 3, {2, 4, 6}}, {7, 1, {7}},       {9, 4, {3, 5, 7, 9}},
        {5, 3, {}},          {1, 1, {}},        {2, 1, {2}},       {4, 2, {2, 4}},
        {3, 2, {}},          {0, 1, {}},        {8, 0, {}},        {251, 4, {63, 126, 189, 251}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes, " << c.parts << " parts");
        const std::vector<PlaneRange> r = splitPlanes(c.planes, c.parts);
        // Must stop the test on a mismatch: the loop below indexes c.ends by the length of r.
        ASSERT_EQ(r.size(), c.ends.size());
        uint32_t begin = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].begin, begin);
            EXPECT_EQ(r[i].end, c.ends[i]);
            begin = r[i].end;
        }
    }
}

TEST(RanksSplit, EveryRangeKeepsTheMinimumAndTheyDifferByOnePlaneAtMost)
{
    for (uint32_t planes = 0; planes <= 40; ++planes)
        for (unsigned parts = 1; parts <= 12; ++parts)
            for (uint32_t minPlanes : {1u, 2u, 3u}) {
                const std::vector<PlaneRange> r = splitPlanes(planes, parts, minPlanes);
                // The smallest total that can be split: 5 parts of 3 need 15 planes, so 14 are
                // refused. Past this check there is at least one range, which front() and back()
                // rely on.
                if (parts * minPlanes > planes) {
                    EXPECT_TRUE(r.empty()) << planes << " " << parts << " " << minPlanes;
                    continue;
                }
                ASSERT_EQ(r.size(), parts);
                EXPECT_EQ(r.front().begin, 0u);
                EXPECT_EQ(r.back().end, planes);
                for (size_t i = 0; i < r.size(); ++i) {
                    EXPECT_GE(r[i].count(), minPlanes);
                    // The counts are unsigned, so a later range longer than the first wraps to a
                    // huge difference and fails too. This also pins the remainder to the front.
                    EXPECT_LE(r[0].count() - r[i].count(), 1u);
                    if (i) {
                        EXPECT_EQ(r[i].begin, r[i - 1].end);
                    }
                }
            }
}

// Launched without mpirun the process is rank 0 of 1 and every collective
// is the identity, so the program behaves exactly as without MPI.
TEST(RanksAlone, CollectivesAreTheIdentity)
{
    ASSERT_EQ(std::getenv("OMPI_COMM_WORLD_SIZE"), nullptr) << "run this test without mpirun";
    int argc = 1;
    char name[] = "test";
    char* args[] = {name, nullptr};
    char** argv = args;
    Ranks::init(argc, argv);
    EXPECT_FALSE(Ranks::usesMpi());
    EXPECT_EQ(Ranks::rank(), 0);
    EXPECT_EQ(Ranks::size(), 1);
    EXPECT_TRUE(Ranks::root());

    // Order matters in this sum: left to right the 1.0 is lost in 1e16 and the result is 0, while
    // cancelling the large terms first gives 1.
    const std::vector<double> d = {1e16, 1.0, -1e16};
    EXPECT_EQ(Ranks::gatherAll(d), d);
    EXPECT_EQ(Ranks::gatherRoot(d), d);
    const std::vector<float> f = {1.5f, -2.0f};
    EXPECT_EQ(Ranks::gatherAll(f), f);
    EXPECT_EQ(Ranks::maxOf(2.5), 2.5);
    EXPECT_EQ(Ranks::maxOf(uint64_t(7)), 7u);
    EXPECT_EQ(Ranks::agree(0, ""), 0);
    EXPECT_EQ(Ranks::agree(-27, "out of memory"), -27);
    EXPECT_EQ(Ranks::broadcastValue(41), 41);

    std::vector<char> bytes = {'S', 'i', 'm'};
    EXPECT_TRUE(Ranks::broadcast(bytes));
    EXPECT_EQ(bytes, (std::vector<char>{'S', 'i', 'm'}));

    float send[8] = {1, 2, 3, 4, 5, 6, 7, 8}, receive[8] = {};
    PlaneExchange x;
    // With no peer on either side nothing is transferred, so receive must keep its zeros.
    EXPECT_TRUE(x.start(send, -1, receive, -1, 8, 1));
    EXPECT_TRUE(x.finish());
    EXPECT_FALSE(x.pending());
    for (float v : receive)
        EXPECT_EQ(v, 0.0f);
    Ranks::finalize();
}

// In one process the points come straight from the array, whatever order
// and repeats they were added in.
TEST(FieldPointsAlone, ValuesComeFromTheStoredPlanes)
{
    constexpr std::size_t planeFloats = 8;
    std::vector<float> field(4 * planeFloats);
    // Multiples of 0.5 are exact in float and differ at every index, so a value taken from the
    // wrong place shows up.
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = float(i) * 0.5f;
    FieldPoints points;
    // Six additions but five distinct points, as 3 comes twice. Index 17 is offset 1 in plane 2.
    for (uint64_t i : {31u, 3u, 17u, 3u, 8u, 0u})
        points.add(i);
    points.seal(planeFloats);
    EXPECT_EQ(points.size(), 5u);
    points.gather(field.data(), 0, PlaneRange{0, 4});
    for (uint64_t i : {0u, 3u, 8u, 17u, 31u})
        EXPECT_EQ(points.value(i), field[i]) << i;
    // Index 4 lies inside the array but was never added, so asking for it must end the process.
    EXPECT_DEATH(points.value(4), "field value 4 was not gathered");
}

} // namespace
