/*
 * Takes a prepared simulation through its checks, its set-up and its run, and reduces what
 * happened to one exit status. setUpForRun has to return 0 before runToOutcome is called. With
 * several ranks, rank 0 alone examines the files and broadcasts its verdict, so that the ranks go
 * on or give up together.
 */
#include "session.h"

#include <cstdio>
#include <string>

#include "atomicfile.h"
#include "dumpsetup.h"
#include "exitcodes.h"
#include "physicswarnings.h"
#include "ranks.h"

// The first failing check decides the status, and the checks that touch the result file come after
// those that need no file access of their own.
int checkBeforeRun(const Simulation& simulation, const char* input)
{
    const std::string& output = simulation.results.fileName;
    if (!simulation.results.excitedCurrent) {
        std::fprintf(stderr, "ERROR: The input has no port 1 (an Electric line with port number 1); nothing would "
                             "excite the fields.\n");
        return kNoPortOne;
    }
    if (input && sameFile(input, output)) {
        std::fprintf(stderr, "ERROR: The output file '%s' on the Sim line is the input file.\n", output.c_str());
        return kOutputIsInput;
    }
    if (const int collision =
            checkOutputCollisions(output, simulation.dumpRequests, simulation.signalsPath, input ? input : ""))
        return collision;
    // Both conditions are needed: with an input file, an empty name still goes on to the check
    // below.
    if (!input && output.empty())
        return 0;
    const std::string reason = checkCreatable(output);
    if (!reason.empty()) {
        std::fprintf(stderr, "ERROR: Cannot create the output file '%s' before the run: %s.\n", output.c_str(),
                     reason.c_str());
        return kOutputNotCreatable;
    }
    return 0;
}

int setUpForRun(Simulation& simulation, const char* input, const std::function<void()>& beforeSetUp)
{
    // The output file is rank 0's business.
    if (const int refusal = Ranks::broadcastValue(Ranks::root() ? checkBeforeRun(simulation, input) : 0))
        return refusal;
    // Runs on each rank that passed the checks; an empty function is skipped.
    if (beforeSetUp)
        beforeSetUp();
    const int status = simulation.setup();
    return status < 0 ? status : 0;
}

// The order of the conditions ranks the outcomes: a stopped run whose results could not be saved
// reports kResultsNotSaved, and the stop message below is then not printed.
int runToOutcome(Simulation& simulation)
{
    // A result file that could not be written must not end as a success.
    const bool saved = simulation.run();
    // Rank 0 wrote the files; its outcome is every rank's exit status.
    const int outcome = Ranks::broadcastValue(!saved                           ? kResultsNotSaved
                                              : !simulation.outputsComplete    ? kDumpNotWritten
                                              : simulation.stopStatus          ? simulation.stopStatus
                                              : simulation.results.nonFinite   ? kNonFiniteResults
                                                                               : 0);
    // A stopped run must not pass for a finished one, also in a log's tail.
    if (outcome == kStoppedBySignal || outcome == kStoppedByAbortFile) {
        // Pushes out buffered progress lines first, so that the warning follows them when both
        // streams go to one log.
        std::fflush(stdout);
        std::fprintf(stderr, "WARNING: The run was stopped %s before the energy decayed; the results so far are "
                             "written. Exit status %d.\n",
                     outcome == kStoppedBySignal ? "by a signal" : "by an ABORT file", outcome);
        std::fflush(stderr);
    }
    // Limited to rank 0 so that the message appears once.
    if (Ranks::root())
        warnNotConverged(simulation);
    return outcome;
}
