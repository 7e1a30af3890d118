#pragma once
// Requests to stop a run before its energy has decayed: SIGINT or SIGTERM,
// and an "ABORT" file in the current folder.
#include <ctime>
#include <string>

// SIGINT and SIGTERM become a request to stop after the current batch; a
// second one of them removes the open temporaries and ends the process at
// once with kStoppedBySignal.
void installStopHandlers();
// The first stop signal received (SIGINT or SIGTERM), 0 while none came.
int stopSignal();
// "SIGINT", "SIGTERM" or "signal N".
std::string signalName(int signal);
// For tests: forgets a received signal.
void clearStopSignal();

// The ABORT marker of one run. A marker that was already there when the run
// started (older by more than a second, for file systems that keep coarse
// times) belongs to an earlier run and is ignored with one warning; a newer
// one asks this run to stop.
class AbortMarker {
public:
    // The run starts now.
    AbortMarker();
    // True when a marker newer than the start exists.
    bool requested();
    // Removes the marker that stopped the run; false (with a warning) when
    // it cannot be removed.
    bool remove();
    std::time_t startSeconds() const { return start.tv_sec; }

private:
    struct timespec start;
    bool warned = false;
};
