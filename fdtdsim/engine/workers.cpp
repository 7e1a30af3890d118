/*
 * Keeps runners - 1 threads cycling between two barriers: an arrival at begin_ releases them to
 * run the job, and one at end_ waits until their calls have returned.
 */
#include "workers.h"

StepWorkers::StepWorkers(unsigned runners) : runners_(runners < 1 ? 1 : runners), begin_(runners_), end_(runners_)
{
    threads_.reserve(runners_ - 1);
    for (unsigned r = 1; r < runners_; ++r)
        threads_.emplace_back(&StepWorkers::loop, this, r);
}

StepWorkers::~StepWorkers()
{
    // Set before the arrival, so the released workers see it and return without going to end_.
    quit_ = true;
    begin_.arriveAndWait();
    for (auto& t : threads_)
        t.join();
}

void StepWorkers::start(Job job, void* context)
{
    job_ = job;
    context_ = context;
    begin_.arriveAndWait();
}

void StepWorkers::finish()
{
    end_.arriveAndWait();
}

void StepWorkers::loop(unsigned runner)
{
    for (;;) {
        begin_.arriveAndWait();
        if (quit_)
            return;
        job_(context_, runner);
        end_.arriveAndWait();
    }
}
