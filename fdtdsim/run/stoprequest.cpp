/*
 * Turns two outside events into stop requests that a caller polls. The signal handler records the
 * first SIGINT or SIGTERM in a process-wide atomic, which stopSignal() reads; a second signal ends
 * the process from within the handler. Separately, each AbortMarker takes the wall-clock time at
 * construction and compares the ABORT file's modification time with it, so it must be constructed
 * before a marker meant for it is made.
 */
#include "stoprequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exitcodes.h"
#include "tempregistry.h"

namespace {

std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// Uses write() because stdio is not async-signal-safe.
void say(const char* text)
{
    if (write(2, text, std::strlen(text)) < 0) {
        // Nothing to be done from a signal handler.
    }
}

void onStopSignal(int signal)
{
    int none = 0;
    // The exchange succeeds only while the flag is 0, so the first signal's number stays stored
    // and a later signal, of either kind, falls through to the immediate exit.
    if (firstSignal.compare_exchange_strong(none, signal)) {
        say("\nWARNING: Stop requested: the run ends after the current batch of steps and writes its results "
            "(a second Ctrl-C or SIGTERM ends it at once).\n");
        return;
    }
    removeAllTemporaries();
    say("\nERROR: Stopped at once by a second signal; no results written, older files are kept.\n");
    // _exit() skips atexit handlers, static destructors and stdio flushing, which must not run
    // inside a signal handler.
    _exit(kStoppedBySignal);
}

std::string markerPath()
{
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/ABORT" : std::string("ABORT");
}

} // namespace

void installStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal()
{
    return firstSignal.load();
}

void clearStopSignal()
{
    firstSignal.store(0);
}

std::string signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
}

AbortMarker::AbortMarker()
{
    clock_gettime(CLOCK_REALTIME, &start);
}

bool AbortMarker::requested()
{
    struct stat info;
    if (stat("ABORT", &info) != 0)
        return false;
    // With a start at 100.5 s, a marker stamped 99.4 s is older, one stamped 99.5 s stops the run.
    const bool older = info.st_mtim.tv_sec < start.tv_sec - 1 ||
                       (info.st_mtim.tv_sec == start.tv_sec - 1 && info.st_mtim.tv_nsec < start.tv_nsec);
    if (!older)
        return true;
    if (!warned) {
        std::fprintf(stderr,
                     "WARNING: Ignoring '%s': it is older than this run. Remove it; an ABORT file made during the "
                     "run stops it.\n",
                     markerPath().c_str());
        std::fflush(stderr);
        warned = true;
    }
    return false;
}

bool AbortMarker::remove()
{
    // A marker that is already gone counts as removed.
    if (unlink("ABORT") == 0 || errno == ENOENT)
        return true;
    std::fprintf(stderr, "WARNING: Cannot remove '%s': %s; remove it before the next run in this folder.\n",
                 markerPath().c_str(), std::strerror(errno));
    return false;
}
