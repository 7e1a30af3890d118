#pragma once
// The processes of one run. Started by mpirun (or another MPI launcher),
// every process - a rank - owns one contiguous range of z planes and
// exchanges one plane of fields with each neighbour per half step. Started
// alone, fdtdsim is one process and makes no MPI call at all, so a plain
// run prints, writes and costs exactly what it did before MPI.
//
// Everything here is collective unless it says otherwise: every rank calls
// it, in the same order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Planes begin ... end - 1 along z.
struct PlaneRange {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t count() const { return end - begin; }
    bool contains(uint32_t z) const { return z >= begin && z < end; }
};

// Splits the planes 0 ... planes - 1 into `parts` contiguous ranges in z
// order, each at least minPlanes long. Every plane holds the same number of
// cells, so equal plane counts balance the cells; the first ranges take the
// remainder. Empty when the planes do not allow it (or parts is 0).
std::vector<PlaneRange> splitPlanes(uint32_t planes, unsigned parts, uint32_t minPlanes = 2);

// Exit status when the ranks of a run lose one another mid-run.
constexpr int kRanksLostStatus = -71;

class Ranks {
public:
    // Call once, first thing in main. Initialises MPI only when a launcher
    // started the process. Ranks other than 0 then send their standard
    // output and error to /dev/null: rank 0 speaks for the run, and
    // failures elsewhere reach it through agree().
    static void init(int& argc, char**& argv);
    // Ends MPI when init started it; after this the process is one rank.
    static void finalize();
    static int rank();
    static int size();
    static bool root() { return rank() == 0; }
    // True when MPI was initialised (also for a launcher's single rank).
    static bool usesMpi();
    // The error text of the last failed call of this class, for messages.
    static const std::string& lastError();

    // Agreement on failure: each rank passes its own status (0 = fine) and,
    // when it failed, what went wrong. When any rank failed, every rank gets
    // the status of the lowest failed rank, and rank 0 prints
    // "ERROR: rank k: message" for a failure of another rank (its own it
    // has printed itself). 0 when all ranks are fine. One rank: its status.
    static int agree(int status, const std::string& message);

    // For a failure that the other ranks cannot wait for (they may be
    // blocked in a transfer with this one): prints "ERROR: rank k: message"
    // on this rank's real standard error and ends every rank with the
    // status. With one process: prints "ERROR: message" and exits.
    [[noreturn]] static void abortAll(int status, const std::string& message);

    // Rank 0's bytes to every rank. On rank 0 `bytes` is the input; on the
    // others it is replaced. False (on every rank) when MPI fails.
    static bool broadcast(std::vector<char>& bytes);
    // Rank 0's malloc'ed, NUL-terminated text (null: it could not load
    // it) to every rank: rank 0 gets its own buffer back, the others a
    // malloc'ed copy, or null on every rank when rank 0 had none. So only
    // rank 0 needs to read the input file. Free the result with std::free.
    static char* shareText(char* text, std::size_t* length);
    // Rank 0's value of a small plain value to every rank.
    static void broadcast(void* data, std::size_t size);
    template <class T> static T broadcastValue(T value)
    {
        broadcast(&value, sizeof value);
        return value;
    }

    // Largest value over the ranks, on every rank. Exact in any order.
    static double maxOf(double value);
    static uint64_t maxOf(uint64_t value);

    // Element-wise "any rank set it" of flags of the same length on every
    // rank, in place (shapes hit by a slab, for example).
    static void anyOf(std::vector<unsigned char>& flags);

    // Concatenation of every rank's values in rank order, on every rank
    // (all) or on rank 0 only (root; the others get an empty vector).
    // Ranks own planes in z order, so values listed in z order by each rank
    // come back in the order one process would have visited them, and a
    // sum over the result adds its terms in that same order.
    static std::vector<double> gatherAll(const std::vector<double>& mine);
    static std::vector<float> gatherAll(const std::vector<float>& mine);
    static std::vector<double> gatherRoot(const std::vector<double>& mine);
    static std::vector<float> gatherRoot(const std::vector<float>& mine);

    // Waits until every rank has got here.
    static void barrier();

    // Silence limit in seconds (0: none, the default). While it is set, a
    // rank that waits that long for a halo plane or a collective with
    // nothing arriving ends every rank with kRanksLostStatus; rank 0 first
    // asks the others whether they are there and names the ones that do
    // not answer ("ERROR: rank 0: rank 1 sent nothing for 120 s ...").
    // The time loop sets it, since before and after the loop one rank may
    // work alone for long (set-up, far field, output files).
    static void setSilenceLimit(double seconds);
    // Wall time this rank has spent in PlaneExchange (posting and waiting,
    // which includes waiting for a slower neighbour).
    static double exchangeSeconds();
};

// One z plane of a 4-lane field array (E or H) sent to one neighbour and
// one received from the other, without blocking: start() posts both, the
// caller updates what does not depend on the incoming plane, finish()
// waits. A peer of -1 means none (the domain's first or last slab). With
// one process both are no-ops.
class PlaneExchange {
public:
    PlaneExchange();
    ~PlaneExchange();
    PlaneExchange(const PlaneExchange&) = delete;
    PlaneExchange& operator=(const PlaneExchange&) = delete;

    // `floats` per plane, a multiple of 4. The buffers must stay untouched
    // until finish(). Tags keep the E and the H exchange apart. False when
    // MPI refuses (the plane is too large for one message, for example).
    bool start(const float* send, int sendTo, float* receive, int receiveFrom, std::size_t floats, int tag);
    // False when a transfer failed.
    bool finish();
    bool pending() const;

private:
    struct Requests;
    std::unique_ptr<Requests> requests;
};
