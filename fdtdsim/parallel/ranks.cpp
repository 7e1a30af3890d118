// Ranks and plane exchange over MPI; without MPI (or without a launcher)
// the same calls describe a single process and do nothing.
#include "ranks.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#ifdef FDTDSIM_WITH_MPI
#include <mpi.h>
#endif

std::vector<PlaneRange> splitPlanes(uint32_t planes, unsigned parts, uint32_t minPlanes)
{
    // The product is taken in 64 bits so that it cannot wrap. An empty result tells the caller
    // that the planes do not suffice for this many parts.
    if (parts == 0 || uint64_t(parts) * minPlanes > planes)
        return {};
    std::vector<PlaneRange> out(parts);
    const uint32_t base = planes / parts, extra = planes % parts;
    uint32_t z = 0;
    // The first parts take the remainder: 10 planes in 4 parts become [0,3), [3,6), [6,8) and
    // [8,10), without gaps or overlap.
    for (unsigned p = 0; p < parts; ++p) {
        out[p].begin = z;
        z += base + (p < extra ? 1 : 0);
        out[p].end = z;
    }
    return out;
}

namespace {

// These defaults describe a single process and hold until init() has started MPI; finalize()
// restores them.
int theRank = 0;
int theSize = 1;
bool mpiStarted = false;
std::string errorText;
int realStderr = 2; // this rank's standard error before it was silenced
double exchangeTime = 0.0;

// Adds its own lifetime to exchangeTime, so early returns are counted too. The total is a plain
// double, so clocks must not end on several threads at once.
struct ExchangeClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~ExchangeClock() { exchangeTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

#ifdef FDTDSIM_WITH_MPI
// Launchers announce themselves through the environment: Open MPI's mpirun,
// PMIx launchers (srun among them) and the PMI of MPICH-style launchers.
bool startedByLauncher()
{
    // Only the presence of a variable counts, not its value. Without one, init() leaves MPI alone
    // and the run stays a single process.
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"})
        if (std::getenv(name))
            return true;
    return false;
}

// errorText changes only on failure, so a later success does not wipe the message lastError()
// returns.
bool ok(int code, const char* what)
{
    if (code == MPI_SUCCESS)
        return true;
    char text[MPI_MAX_ERROR_STRING] = {};
    int length = 0;
    MPI_Error_string(code, text, &length);
    errorText = std::string(what) + ": " + text;
    return false;
}

MPI_Datatype typeOf(const double*) { return MPI_DOUBLE; }
MPI_Datatype typeOf(const float*) { return MPI_FLOAT; }

// Collective. The ranks may contribute different amounts, so the counts travel first and the
// values follow, joined in rank order. In a rooted gather the other ranks get an empty vector.
template <class T> std::vector<T> gather(const std::vector<T>& mine, bool all)
{
    if (!mpiStarted)
        return mine;
    if (mine.size() > size_t(INT_MAX)) {
        errorText = "gather: too many values";
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    const int count = int(mine.size());
    std::vector<int> counts(theSize), offsets(theSize);
    if (all)
        MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
    else
        MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::vector<T> out;
    if (all || theRank == 0) {
        long long total = 0;
        // Each offset is the sum of the counts before it: counts 3, 0, 2 give offsets 0, 3, 3 and
        // a total of 5.
        for (int r = 0; r < theSize; ++r) {
            offsets[r] = int(total);
            total += counts[r];
        }
        if (total > INT_MAX) {
            errorText = "gather: too many values";
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
        out.resize(size_t(total));
    }
    const MPI_Datatype type = typeOf(mine.data());
    if (all)
        MPI_Allgatherv(mine.data(), count, type, out.data(), counts.data(), offsets.data(), type, MPI_COMM_WORLD);
    else
        MPI_Gatherv(mine.data(), count, type, out.data(), counts.data(), offsets.data(), type, 0, MPI_COMM_WORLD);
    return out;
}
#else
template <class T> std::vector<T> gather(const std::vector<T>& mine, bool) { return mine; }
#endif

} // namespace

void Ranks::init(int& argc, char**& argv)
{
#ifdef FDTDSIM_WITH_MPI
    int already = 0;
    MPI_Initialized(&already);
    // If MPI is already running, mpiStarted stays false: the calls here act as for one process,
    // and finalize() does not end that MPI session.
    if (already || !startedByLauncher())
        return;
    if (MPI_Init(&argc, &argv) != MPI_SUCCESS)
        return;
    mpiStarted = true;
    // Failures come back as codes (agree() needs them), not as aborts.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &theRank);
    MPI_Comm_size(MPI_COMM_WORLD, &theSize);
    // Only rank 0 keeps its output, so messages appear once. The descriptor must be duplicated
    // before freopen() redirects it, or abortAll() could not reach the real standard error from
    // this rank.
    if (theRank != 0) {
        std::fflush(stderr);
        realStderr = dup(2);
        if (realStderr < 0)
            realStderr = 2;
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            errorText = "cannot silence the output of this rank";
    }
#else
    (void)argc;
    (void)argv;
#endif
}

void Ranks::finalize()
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        std::fflush(stdout);
        std::fflush(stderr);
        MPI_Finalize();
    }
#endif
    mpiStarted = false;
    theRank = 0;
    theSize = 1;
}

void Ranks::abortAll(int status, const std::string& message)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string line =
        mpiStarted ? "ERROR: rank " + std::to_string(theRank) + ": " + message + "\n" : "ERROR: " + message + "\n";
    // Written straight to the saved descriptor, because stderr leads to /dev/null on every rank
    // but 0.
    if (write(realStderr, line.data(), line.size()) < 0) {
        // Nothing more can be done about a lost message.
    }
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted)
        MPI_Abort(MPI_COMM_WORLD, status & 0xff);
#endif
    // Ends the process without running destructors or exit handlers, so nothing waits for a peer
    // that may be gone.
    std::_Exit(status);
}

int Ranks::rank() { return theRank; }
int Ranks::size() { return theSize; }
bool Ranks::usesMpi() { return mpiStarted; }
const std::string& Ranks::lastError() { return errorText; }

int Ranks::agree(int status, const std::string& message)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted)
        return status;
    // The lowest failed rank wins: MINLOC over (0 failed / 1 fine, rank).
    struct {
        // The member order must match MPI_2INT, value before rank. If ranks 1 and 3 of four fail,
        // the pairs (1,0), (0,1), (1,2), (0,3) reduce to (0,1), since MINLOC settles ties by the
        // lower rank.
        int value;
        int rank;
    } mine{status != 0 ? 0 : 1, theRank}, first{1, 0};
    if (!ok(MPI_Allreduce(&mine, &first, 1, MPI_2INT, MPI_MINLOC, MPI_COMM_WORLD), "agree"))
        MPI_Abort(MPI_COMM_WORLD, status ? status : 1);
    if (first.value == 1)
        return 0;
    int agreed = status;
    // Ranks that were fine take part as well and adopt the failed rank's status, so all return the
    // same code.
    MPI_Bcast(&agreed, 1, MPI_INT, first.rank, MPI_COMM_WORLD);
    std::string text = message;
    int length = int(text.size());
    // The length goes ahead of the text so that the receivers can size their buffers.
    MPI_Bcast(&length, 1, MPI_INT, first.rank, MPI_COMM_WORLD);
    text.resize(size_t(length));
    MPI_Bcast(text.data(), length, MPI_CHAR, first.rank, MPI_COMM_WORLD);
    // The failed rank's own stderr is silenced, so rank 0 speaks for it. A failure of rank 0
    // itself is not printed here.
    if (theRank == 0 && first.rank != 0) {
        std::fprintf(stderr, "ERROR: rank %d: %s\n", first.rank, text.c_str());
        std::fflush(stderr);
    }
    return agreed;
#else
    (void)message;
    return status;
#endif
}

bool Ranks::broadcast(std::vector<char>& bytes)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted)
        return true;
    uint64_t length = bytes.size();
    if (!ok(MPI_Bcast(&length, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD), "broadcast"))
        return false;
    if (theRank != 0)
        bytes.assign(size_t(length), 0);
    // In pieces: one message counts its elements in an int.
    constexpr uint64_t piece = 1u << 30;
    bool fine = true;
    // A failed piece does not end the loop: ok() stands before fine, so each broadcast is still
    // made and the ranks' collective calls stay paired. 2.5 GiB go out as pieces of 1, 1 and 0.5
    // GiB.
    for (uint64_t at = 0; at < length; at += piece) {
        const int n = int(length - at < piece ? length - at : piece);
        fine = ok(MPI_Bcast(bytes.data() + at, n, MPI_CHAR, 0, MPI_COMM_WORLD), "broadcast") && fine;
    }
    return fine;
#else
    (void)bytes;
    return true;
#endif
}

char* Ranks::shareText(char* text, std::size_t* length)
{
    if (!mpiStarted)
        return text;
    std::vector<char> bytes;
    int loaded = text != nullptr;
    // Sent first so that when rank 0 has no text, all ranks return null together instead of
    // waiting for bytes.
    broadcast(&loaded, sizeof loaded);
    if (!loaded)
        return nullptr;
    if (theRank == 0)
        bytes.assign(text, text + *length);
    // On failure the function releases rank 0's text itself, so the caller must not use it again.
    if (!broadcast(bytes)) {
        std::free(text);
        return nullptr;
    }
    if (theRank == 0)
        return text;
    // The other ranks get a malloc() copy of their own. Its closing zero is not counted in
    // *length, and if memory runs out only this rank returns null.
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy) {
        std::memcpy(copy, bytes.data(), bytes.size());
        copy[bytes.size()] = '\0';
        *length = bytes.size();
    }
    return copy;
}

// There is no result to report a failure with, so one ends the run on all ranks. The size must fit
// an int.
void Ranks::broadcast(void* data, std::size_t size)
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted && !ok(MPI_Bcast(data, int(size), MPI_BYTE, 0, MPI_COMM_WORLD), "broadcast"))
        MPI_Abort(MPI_COMM_WORLD, 1);
#else
    (void)data;
    (void)size;
#endif
}

double Ranks::maxOf(double value)
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        double out = value;
        MPI_Allreduce(&value, &out, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        return out;
    }
#endif
    return value;
}

// A separate integer version, since a double holds whole numbers exactly only up to 2^53.
uint64_t Ranks::maxOf(uint64_t value)
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        uint64_t out = value;
        MPI_Allreduce(&value, &out, 1, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
        return out;
    }
#endif
    return value;
}

// Collective, with the same number of flags on every rank. The bytes are combined bit by bit, so 1
// and 2 would give 3; the result replaces the input on all ranks.
void Ranks::anyOf(std::vector<unsigned char>& flags)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted || flags.empty())
        return;
    if (flags.size() > size_t(INT_MAX) ||
        !ok(MPI_Allreduce(MPI_IN_PLACE, flags.data(), int(flags.size()), MPI_UNSIGNED_CHAR, MPI_BOR, MPI_COMM_WORLD),
            "anyOf"))
        MPI_Abort(MPI_COMM_WORLD, 1);
#else
    (void)flags;
#endif
}

std::vector<double> Ranks::gatherAll(const std::vector<double>& mine) { return gather(mine, true); }
std::vector<float> Ranks::gatherAll(const std::vector<float>& mine) { return gather(mine, true); }
std::vector<double> Ranks::gatherRoot(const std::vector<double>& mine) { return gather(mine, false); }
std::vector<float> Ranks::gatherRoot(const std::vector<float>& mine) { return gather(mine, false); }

// Covers the time spent inside start() and finish(), not the work done between them while a
// message is in flight.
double Ranks::exchangeSeconds() { return exchangeTime; }

void Ranks::barrier()
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted)
        MPI_Barrier(MPI_COMM_WORLD);
#endif
}

#ifdef FDTDSIM_WITH_MPI
// Slot 0 is the receive and slot 1 the send. A null handle means nothing is in flight, which is
// what pending() tests.
struct PlaneExchange::Requests {
    MPI_Request request[2] = {MPI_REQUEST_NULL, MPI_REQUEST_NULL};
};
#else
struct PlaneExchange::Requests {};
#endif

PlaneExchange::PlaneExchange() : requests(std::make_unique<Requests>()) {}

PlaneExchange::~PlaneExchange()
{
    // Waits for open transfers, since MPI may still use the buffers and handles until they
    // complete.
    finish();
}

// A negative peer means no neighbour on that side. Both buffers must stay in place, and the sent
// plane unchanged, until finish(); starting again before that would overwrite the open handles.
bool PlaneExchange::start(const float* send, int sendTo, float* receive, int receiveFrom, std::size_t floats,
                          int tag)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted)
        return true;
    const ExchangeClock clock;
    // Counted in 4-float vectors, so a plane of up to 2^31 vectors fits in
    // one message.
    if (floats % 4 != 0 || floats / 4 > size_t(INT_MAX)) {
        errorText = "plane exchange: the plane does not fit one message";
        return false;
    }
    // Built and committed once, at the first exchange, and then reused: a plane of 1200 floats
    // counts as 300 of these.
    static MPI_Datatype vector4 = [] {
        MPI_Datatype t;
        MPI_Type_contiguous(4, MPI_FLOAT, &t);
        MPI_Type_commit(&t);
        return t;
    }();
    const int count = int(floats / 4);
    // Receive first, so the message can land without a bounce buffer. No
    // peer, no request (MPI would refuse the missing buffer).
    if (receiveFrom >= 0 &&
        !ok(MPI_Irecv(receive, count, vector4, receiveFrom, tag, MPI_COMM_WORLD, &requests->request[0]), "receive"))
        return false;
    return sendTo < 0 ||
           ok(MPI_Isend(send, count, vector4, sendTo, tag, MPI_COMM_WORLD, &requests->request[1]), "send");
#else
    (void)send;
    (void)sendTo;
    (void)receive;
    (void)receiveFrom;
    (void)floats;
    (void)tag;
    return true;
#endif
}

bool PlaneExchange::finish()
{
#ifdef FDTDSIM_WITH_MPI
    if (!pending())
        return true;
    const ExchangeClock clock;
    // Waitall passes over null handles, so a rank with one neighbour works too. It also resets
    // completed requests to null, so a second finish(), as from the destructor, returns at once.
    return ok(MPI_Waitall(2, requests->request, MPI_STATUSES_IGNORE), "plane exchange");
#else
    return true;
#endif
}

bool PlaneExchange::pending() const
{
#ifdef FDTDSIM_WITH_MPI
    return requests->request[0] != MPI_REQUEST_NULL || requests->request[1] != MPI_REQUEST_NULL;
#else
    return false;
#endif
}
