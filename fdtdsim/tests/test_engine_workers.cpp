// The step loop's persistent workers: every start runs the job once on each
// worker, finish waits for all of them, and the same threads serve every
// batch.
#include "workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Round {
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> runnerSum{0};
    std::mutex lock;
    std::set<std::thread::id> ids;
};

void job(void* context, unsigned runner)
{
    auto* r = static_cast<Round*>(context);
    // Late finishers: finish() must still wait for them.
    if (runner % 2)
        std::this_thread::yield();
    r->runnerSum += runner;
    {
        std::lock_guard<std::mutex> g(r->lock);
        r->ids.insert(std::this_thread::get_id());
    }
    r->calls.fetch_add(1, std::memory_order_release);
}

TEST(StepWorkers, EachStartRunsEveryWorkerOnceAndFinishWaitsForThem)
{
    for (unsigned runners : {1u, 2u, 5u, 16u}) {
        StepWorkers workers(runners);
        std::set<std::thread::id> seen;
        for (int round = 0; round < 300; ++round) {
            Round r;
            workers.start(job, &r);
            workers.finish();
            ASSERT_EQ(r.calls.load(std::memory_order_acquire), runners - 1) << runners << " runners, round " << round;
            ASSERT_EQ(r.runnerSum.load(), runners * (runners - 1) / 2);
            EXPECT_EQ(r.ids.count(std::this_thread::get_id()), 0u);
            seen.insert(r.ids.begin(), r.ids.end());
        }
        // The same threads every round, not new ones per batch.
        EXPECT_EQ(seen.size(), runners - 1) << runners << " runners";
    }
}

TEST(StepWorkers, EndWithoutAnyBatch)
{
    // Destroying a pool that never ran must not hang.
    for (int i = 0; i < 50; ++i)
        StepWorkers workers(8);
}

} // namespace
