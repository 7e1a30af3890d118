#pragma once
// StepWorkers: the threads of the step loop, started once for the engine
// and kept from batch to batch. Between batches they sleep in a barrier of
// their own, so the step barrier's spin keeps adapting to step waits only.
#include <thread>
#include <vector>

#include "barrier.h"

class StepWorkers {
public:
    using Job = void (*)(void* context, unsigned runner);

    // Starts runners - 1 threads (runner 0 is the caller).
    explicit StepWorkers(unsigned runners);
    // Ends and joins them.
    ~StepWorkers();
    StepWorkers(const StepWorkers&) = delete;
    StepWorkers& operator=(const StepWorkers&) = delete;

    unsigned runners() const { return runners_; }
    // Calls job(context, r) on worker r = 1 ... runners - 1 and returns at
    // once; the caller does its own share and then calls finish(), which
    // returns when every worker's call has returned.
    void start(Job job, void* context);
    void finish();

private:
    void loop(unsigned runner);

    unsigned runners_;
    StepBarrier begin_, end_;
    // Written by the caller before it arrives at begin_, read by the
    // workers after it: the barrier orders them.
    Job job_ = nullptr;
    void* context_ = nullptr;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};
