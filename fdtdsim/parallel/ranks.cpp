// Ranks and plane exchange over MPI; without MPI (or without a launcher)
// the same calls describe a single process and do nothing.
#include "ranks.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sched.h>
#include <unistd.h>

#ifdef FDTDSIM_WITH_MPI
#include <mpi.h>
#endif

// Divides the z planes among the ranks, starts and ends MPI, and wraps the collectives and the
// plane exchange between neighbours. init() sets the shared rank, size and mpiStarted; without it
// the calls act as for a single process. Collectives and plane exchanges are started as
// nonblocking requests and completed in waitFor(), which under a silence limit polls, lets rank 0
// ask who is still there, and can end all ranks through abortAll(). All ranks must make the
// collective calls in the same order, between init() and finalize().
std::vector<PlaneRange> splitPlanes(uint32_t planes, unsigned parts, uint32_t minPlanes)
{
    // The product is formed in 64 bits so that it cannot wrap. 10 planes for 3 parts of at least 4
    // need 12, so the answer is an empty list.
    if (parts == 0 || uint64_t(parts) * minPlanes > planes)
        return {};
    std::vector<PlaneRange> out(parts);
    const uint32_t base = planes / parts, extra = planes % parts;
    uint32_t z = 0;
    for (unsigned p = 0; p < parts; ++p) {
        out[p].begin = z;
        // The first extra parts take one plane more. 10 planes in 3 parts give base 3 and extra 1,
        // hence [0, 4), [4, 7) and [7, 10), without gaps and in rank order.
        z += base + (p < extra ? 1 : 0);
        out[p].end = z;
    }
    return out;
}

namespace {

int theRank = 0;
int theSize = 1;
bool mpiStarted = false;
std::string errorText;
int realStderr = 2; // this rank's standard error before it was silenced
// Seconds summed over the start() and finish() calls of all PlaneExchange objects of this rank.
double exchangeTime = 0.0;
// Seconds; 0 means that a wait has no limit.
double silenceLimit = 0.0;

// Adds its own lifetime to exchangeTime in the destructor, so each return path of the enclosing
// function is counted.
struct ExchangeClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~ExchangeClock() { exchangeTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

#ifdef FDTDSIM_WITH_MPI
// Launchers announce themselves through the environment: Open MPI's mpirun,
// PMIx launchers (srun among them) and the PMI of MPICH-style launchers.
bool startedByLauncher()
{
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"})
        if (std::getenv(name))
            return true;
    return false;
}

// Keeps the library's text for lastError() and passes success on as a bool, so calls chain with
// &&. A later success does not clear the text.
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

// Rank 0's question "are you there?" to the others when a wait has seen
// nothing for the silence limit, and their answer.
constexpr int kRollCallTag = 32701;
// The plane exchange uses the same communicator, so its callers must not pass either of these
// tags. Both lie below 32767, the tag bound that MPI guarantees at least.
constexpr int kPresentTag = 32702;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long rank 0 waits for the answers: every rank that is there is
// waiting as well by then and answers at once.
double rollCallSeconds()
{
    // A quarter of the silence limit, held between 1 and 10 s: a limit of 20 gives 5, a limit of 2
    // gives 1, a limit of 60 gives 10.
    return silenceLimit < 4.0 ? 1.0 : silenceLimit > 40.0 ? 10.0 : silenceLimit / 4.0;
}

// Called again and again while a rank other than 0 waits. The probe comes first, so without a
// question it returns at once, and the receive after it finds its message already there.
void answerRollCall()
{
    int asked = 0;
    if (MPI_Iprobe(0, kRollCallTag, MPI_COMM_WORLD, &asked, MPI_STATUS_IGNORE) != MPI_SUCCESS || !asked)
        return;
    int token = 0;
    MPI_Recv(&token, 1, MPI_INT, 0, kRollCallTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    MPI_Send(&theRank, 1, MPI_INT, 0, kPresentTag, MPI_COMM_WORLD);
}

// On rank 0: the ranks that do not answer within rollCallSeconds().
std::vector<int> silentRanks()
{
    const int others = theSize - 1;
    // Entry r - 1 belongs to rank r, as rank 0 does not ask itself.
    std::vector<MPI_Request> sent(size_t(others), MPI_REQUEST_NULL), answers(size_t(others), MPI_REQUEST_NULL);
    std::vector<int> token(size_t(others), 0), answer(size_t(others), -1);
    for (int r = 1; r < theSize; ++r) {
        // Neither call may block: a rank that has died would never take the question or send an
        // answer.
        MPI_Isend(&token[size_t(r - 1)], 1, MPI_INT, r, kRollCallTag, MPI_COMM_WORLD, &sent[size_t(r - 1)]);
        MPI_Irecv(&answer[size_t(r - 1)], 1, MPI_INT, r, kPresentTag, MPI_COMM_WORLD, &answers[size_t(r - 1)]);
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> silent;
    for (;;) {
        // Rebuilt on each pass, so a rank that answers late drops off the list again.
        silent.clear();
        for (int r = 1; r < theSize; ++r) {
            int done = 0;
            // A completed request becomes MPI_REQUEST_NULL, and testing that again reports done,
            // so an answer once seen stays counted.
            MPI_Test(&answers[size_t(r - 1)], &done, MPI_STATUS_IGNORE);
            if (!done && answers[size_t(r - 1)] != MPI_REQUEST_NULL)
                silent.push_back(r);
        }
        if (silent.empty() || secondsSince(start) > rollCallSeconds())
            return silent;
        usleep(1000);
    }
}

// {1} gives "rank 1", {1, 2, 3} gives "ranks 1, 2 and 3".
std::string rankList(const std::vector<int>& ranks)
{
    std::string text = ranks.size() == 1 ? "rank " : "ranks ";
    for (std::size_t i = 0; i < ranks.size(); ++i)
        text += (i == 0 ? "" : i + 1 == ranks.size() ? " and " : ", ") + std::to_string(ranks[i]);
    return text;
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Completes the requests. With a silence limit, a wait that has seen
// nothing for that long ends every rank. peers lists the ranks the
// requests talk to (empty: all, a collective).
bool waitFor(int count, MPI_Request* requests, const char* what, std::vector<int> peers = {})
{
    // Without a limit MPI does the waiting itself, and this rank neither asks nor answers a roll
    // call.
    if (silenceLimit <= 0.0)
        return ok(MPI_Waitall(count, requests, MPI_STATUSES_IGNORE), what);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned polls = 0;; ++polls) {
        int done = 0;
        // The test also gives MPI the chance to move messages forward. Once all are complete, the
        // requests are null.
        if (!ok(MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE), what))
            return false;
        if (done)
            return true;
        // Spin at first (a neighbour's plane is usually microseconds
        // away), then leave the core to others.
        if (polls < 1000)
            continue;
        const double waited = secondsSince(start);
        // Up to 0.2 s the rank only yields its core; after that it sleeps 200 microseconds between
        // tests, and only then are roll calls looked at.
        if (waited < 0.2) {
            sched_yield();
            continue;
        }
        usleep(200);
        // With a limit of 20 s, rank 0 asks after 20 s and has its answers by about 25 s. The
        // others give up only after 20 + 2 * 5 + 1 = 31 s, so rank 0 normally gets to name the
        // silent rank first.
        if (theRank != 0) {
            answerRollCall();
            // Rank 0 ends the job and names the silent rank; when it does
            // not (it is the silent one), this rank does.
            if (waited > silenceLimit + 2.0 * rollCallSeconds() + 1.0) {
                // An empty list means a collective; the rank to name is then 0, which should have
                // ended the run by now.
                if (peers.empty())
                    peers.push_back(0);
                Ranks::abortAll(kRanksLostStatus, "nothing arrived for " + secondsText(silenceLimit) + " s in the " +
                                                      what + " and rank 0 did not end the run; " + rankList(peers) +
                                                      " may have stalled or died");
            }
        } else if (waited > silenceLimit) {
            std::vector<int> silent = silentRanks();
            // If all ranks answered, the message names the peers of this wait, or "another rank"
            // for a collective, which has none.
            if (silent.empty())
                silent = peers;
            const std::string who = silent.empty() ? std::string("another rank") : rankList(silent);
            Ranks::abortAll(kRanksLostStatus, who + " is silent: nothing arrived for " + secondsText(silenceLimit) +
                                                  " s (waiting in the " + what + ") and no answer came; stalled or "
                                                  "died, so every rank ends");
        }
    }
}

// The overload picks the MPI type from the element type alone. The pointer is not read, so the
// null data() of an empty list does no harm.
MPI_Datatype typeOf(const double*) { return MPI_DOUBLE; }
MPI_Datatype typeOf(const float*) { return MPI_FLOAT; }

// Joins the lists of all ranks in rank order, on each rank when all is set, otherwise on rank 0
// while the others get an empty list. The lists may differ in length, so the counts travel first
// and the values after them.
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
    MPI_Request request = MPI_REQUEST_NULL;
    if (all)
        MPI_Iallgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD, &request);
    else
        MPI_Igather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
    waitFor(1, &request, "gather of probe values");
    std::vector<T> out;
    if (all || theRank == 0) {
        long long total = 0;
        for (int r = 0; r < theSize; ++r) {
            // Each rank's values start where those of the ranks before it end: counts 2, 0, 3 give
            // offsets 0, 2, 2 and a total of 5.
            offsets[r] = int(total);
            total += counts[r];
        }
        // The sum is kept in a wider type so that it can exceed INT_MAX and be caught here, before
        // the offsets are used.
        if (total > INT_MAX) {
            errorText = "gather: too many values";
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
        out.resize(size_t(total));
    }
    const MPI_Datatype type = typeOf(mine.data());
    if (all)
        MPI_Iallgatherv(mine.data(), count, type, out.data(), counts.data(), offsets.data(), type, MPI_COMM_WORLD,
                        &request);
    else
        MPI_Igatherv(mine.data(), count, type, out.data(), counts.data(), offsets.data(), type, 0, MPI_COMM_WORLD,
                     &request);
    waitFor(1, &request, "gather of probe values");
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
    // If MPI is already running, or no launcher is recognised, mpiStarted stays false and this
    // class makes no further MPI calls.
    if (already || !startedByLauncher())
        return;
    if (MPI_Init(&argc, &argv) != MPI_SUCCESS)
        return;
    mpiStarted = true;
    // Failures come back as codes (agree() needs them), not as aborts.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &theRank);
    MPI_Comm_size(MPI_COMM_WORLD, &theSize);
    if (theRank != 0) {
        std::fflush(stderr);
        // A copy of the descriptor is kept because freopen() below turns stderr to /dev/null;
        // abortAll() still writes through the copy. If dup() fails, descriptor 2 itself is used.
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

// Puts back the single-process values, so rank() is 0 afterwards and later calls stay away from
// MPI, which cannot be restarted after MPI_Finalize().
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

// Does not return. The message goes out through write() on realStderr, so it is seen even from a
// rank whose stderr is silenced.
void Ranks::abortAll(int status, const std::string& message)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string line =
        mpiStarted ? "ERROR: rank " + std::to_string(theRank) + ": " + message + "\n" : "ERROR: " + message + "\n";
    if (write(realStderr, line.data(), line.size()) < 0) {
        // Nothing more can be done about a lost message.
    }
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        // The launcher ends the ranks with SIGTERM: that must not read as a
        // request to stop after the batch.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        // A process hands only the low 8 bits of its exit status to its parent, so only those are
        // passed on.
        MPI_Abort(MPI_COMM_WORLD, status & 0xff);
    }
#endif
    // _Exit() runs no exit handlers or static destructors, which might wait for ranks that are
    // gone.
    std::_Exit(status);
}

int Ranks::rank() { return theRank; }
int Ranks::size() { return theSize; }
bool Ranks::usesMpi() { return mpiStarted; }
const std::string& Ranks::lastError() { return errorText; }

// Collective. Returns 0 on all ranks if each passed 0, otherwise the status of the lowest failed
// rank on all of them, so that they take the same way out.
int Ranks::agree(int status, const std::string& message)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted)
        return status;
    // The lowest failed rank wins: MINLOC over (0 failed / 1 fine, rank).
    struct {
        int value;
        int rank;
    } mine{status != 0 ? 0 : 1, theRank}, first{1, 0};
    // If ranks 1 and 3 of four fail, the pairs are (1,0), (0,1), (1,2), (0,3), and the minimum is
    // (0,1): on equal values MINLOC takes the lower rank.
    MPI_Request request = MPI_REQUEST_NULL;
    if (!ok(MPI_Iallreduce(&mine, &first, 1, MPI_2INT, MPI_MINLOC, MPI_COMM_WORLD, &request), "agree") ||
        !waitFor(1, &request, "agreement on failures"))
        MPI_Abort(MPI_COMM_WORLD, status ? status : 1);
    if (first.value == 1)
        return 0;
    int agreed = status;
    MPI_Ibcast(&agreed, 1, MPI_INT, first.rank, MPI_COMM_WORLD, &request);
    waitFor(1, &request, "agreement on failures");
    // The length goes ahead of the text, because the receiving ranks must size their string before
    // the characters arrive.
    std::string text = message;
    int length = int(text.size());
    MPI_Ibcast(&length, 1, MPI_INT, first.rank, MPI_COMM_WORLD, &request);
    waitFor(1, &request, "agreement on failures");
    text.resize(size_t(length));
    MPI_Ibcast(text.data(), length, MPI_CHAR, first.rank, MPI_COMM_WORLD, &request);
    waitFor(1, &request, "agreement on failures");
    // The failed rank's own stderr is silenced, so rank 0 prints for it. A failure of rank 0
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
    // Only rank 0's length counts; the broadcast overwrites it on the others, whose previous bytes
    // are then replaced.
    uint64_t length = bytes.size();
    MPI_Request request = MPI_REQUEST_NULL;
    if (!ok(MPI_Ibcast(&length, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD, &request), "broadcast") ||
        !waitFor(1, &request, "broadcast"))
        return false;
    if (theRank != 0)
        bytes.assign(size_t(length), 0);
    // In pieces: one message counts its elements in an int.
    constexpr uint64_t piece = 1u << 30;
    bool fine = true;
    for (uint64_t at = 0; at < length; at += piece) {
        const int n = int(length - at < piece ? length - at : piece);
        // fine stands last so that the remaining pieces are still sent after a failure, keeping
        // this rank's calls in step with the others. 2.5 GiB go as pieces of 1, 1 and 0.5 GiB.
        fine = ok(MPI_Ibcast(bytes.data() + at, n, MPI_CHAR, 0, MPI_COMM_WORLD, &request), "broadcast") &&
               waitFor(1, &request, "broadcast") && fine;
    }
    return fine;
#else
    (void)bytes;
    return true;
#endif
}

// Rank 0 gets its own pointer back. The others get a zero-terminated copy from malloc(), to be
// released with free(), and its size in *length. If the broadcast of the bytes fails, the text
// passed in is freed and the result is null.
char* Ranks::shareText(char* text, std::size_t* length)
{
    if (!mpiStarted)
        return text;
    std::vector<char> bytes;
    int loaded = text != nullptr;
    // Whether there is a text is settled first, so that a null on rank 0 makes all ranks return
    // null instead of waiting for bytes.
    broadcast(&loaded, sizeof loaded);
    if (!loaded)
        return nullptr;
    if (theRank == 0)
        bytes.assign(text, text + *length);
    if (!broadcast(bytes)) {
        std::free(text);
        return nullptr;
    }
    if (theRank == 0)
        return text;
    // One byte more than the text for the final zero, which *length does not count.
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy) {
        std::memcpy(copy, bytes.data(), bytes.size());
        copy[bytes.size()] = '\0';
        *length = bytes.size();
    }
    return copy;
}

// Copies raw bytes from rank 0, so data must be the same plain type and size on all ranks, and
// size must fit an int. A failure ends the run, as there is no result to report it with.
void Ranks::broadcast(void* data, std::size_t size)
{
#ifdef FDTDSIM_WITH_MPI
    MPI_Request request = MPI_REQUEST_NULL;
    if (mpiStarted && (!ok(MPI_Ibcast(data, int(size), MPI_BYTE, 0, MPI_COMM_WORLD, &request), "broadcast") ||
                       !waitFor(1, &request, "broadcast")))
        MPI_Abort(MPI_COMM_WORLD, 1);
#else
    (void)data;
    (void)size;
#endif
}

// All ranks get the same result, so a decision based on it is the same everywhere.
double Ranks::maxOf(double value)
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        double out = value;
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Iallreduce(&value, &out, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD, &request);
        waitFor(1, &request, "reduction");
        return out;
    }
#endif
    return value;
}

uint64_t Ranks::maxOf(uint64_t value)
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        uint64_t out = value;
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Iallreduce(&value, &out, 1, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD, &request);
        waitFor(1, &request, "reduction");
        return out;
    }
#endif
    return value;
}

// A bitwise OR byte by byte, in place: a flag set on one rank is set on all afterwards. The list
// must have the same length on each rank; an empty one returns without any communication.
void Ranks::anyOf(std::vector<unsigned char>& flags)
{
#ifdef FDTDSIM_WITH_MPI
    if (!mpiStarted || flags.empty())
        return;
    MPI_Request request = MPI_REQUEST_NULL;
    if (flags.size() > size_t(INT_MAX) ||
        !ok(MPI_Iallreduce(MPI_IN_PLACE, flags.data(), int(flags.size()), MPI_UNSIGNED_CHAR, MPI_BOR, MPI_COMM_WORLD,
                           &request),
            "anyOf") ||
        !waitFor(1, &request, "reduction"))
        MPI_Abort(MPI_COMM_WORLD, 1);
#else
    (void)flags;
#endif
}

std::vector<double> Ranks::gatherAll(const std::vector<double>& mine) { return gather(mine, true); }
std::vector<float> Ranks::gatherAll(const std::vector<float>& mine) { return gather(mine, true); }
std::vector<double> Ranks::gatherRoot(const std::vector<double>& mine) { return gather(mine, false); }
std::vector<float> Ranks::gatherRoot(const std::vector<float>& mine) { return gather(mine, false); }

double Ranks::exchangeSeconds() { return exchangeTime; }

void Ranks::barrier()
{
#ifdef FDTDSIM_WITH_MPI
    if (mpiStarted) {
        MPI_Request request = MPI_REQUEST_NULL;
        // The nonblocking form lets waitFor() apply the silence limit here too.
        MPI_Ibarrier(MPI_COMM_WORLD, &request);
        waitFor(1, &request, "barrier");
    }
#endif
}

void Ranks::setSilenceLimit(double seconds)
{
    // Zero, negative values and NaN all fail the comparison and switch the limit off.
    silenceLimit = seconds > 0.0 ? seconds : 0.0;
}

#ifdef FDTDSIM_WITH_MPI
// Slot 0 is the receive and slot 1 the send; null means nothing is under way. The peers are kept
// so that a stalled wait can name them.
struct PlaneExchange::Requests {
    MPI_Request request[2] = {MPI_REQUEST_NULL, MPI_REQUEST_NULL};
    int from = -1, to = -1;
};
#else
struct PlaneExchange::Requests {};
#endif

PlaneExchange::PlaneExchange() : requests(std::make_unique<Requests>()) {}

// MPI may still be reading or writing the planes, so the exchange is completed before the requests
// go. The buffers must therefore outlive this object or an earlier finish().
PlaneExchange::~PlaneExchange()
{
    finish();
}

// Only begins the transfer: until finish() returns, the sent plane must not be changed nor the
// received one read. A negative rank means no neighbour on that side.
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
    // Built on the first call that gets this far, when MPI is known to run, and reused from then
    // on. 12 floats count as 3 of these.
    static MPI_Datatype vector4 = [] {
        MPI_Datatype t;
        MPI_Type_contiguous(4, MPI_FLOAT, &t);
        MPI_Type_commit(&t);
        return t;
    }();
    const int count = int(floats / 4);
    requests->from = receiveFrom;
    requests->to = sendTo;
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
    // Completed requests turn null, so a second call, such as the one from the destructor, returns
    // at once.
    if (!pending())
        return true;
    const ExchangeClock clock;
    std::vector<int> peers;
    // With two ranks the neighbour on both sides can be the same one; it is then listed once.
    for (int peer : {requests->from, requests->to})
        if (peer >= 0 && (peers.empty() || peers[0] != peer))
            peers.push_back(peer);
    // Both slots are always passed, since MPI treats a null request as already complete.
    return waitFor(2, requests->request, "halo exchange", peers);
#else
    return true;
#endif
}

// Looks only at the handles and does not ask MPI, so it stays true after the data has arrived
// until finish() completes the requests.
bool PlaneExchange::pending() const
{
#ifdef FDTDSIM_WITH_MPI
    return requests->request[0] != MPI_REQUEST_NULL || requests->request[1] != MPI_REQUEST_NULL;
#else
    return false;
#endif
}
