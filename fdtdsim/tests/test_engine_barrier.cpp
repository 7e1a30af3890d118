// The step loop's barrier on oversubscribed cores: every round releases all
// threads together and only after the last arrival, no wake-up is lost,
// and thousands of tiny batches of many slabs give the fields of one
// thread. A watchdog turns a thread that sleeps for ever into a failure.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "barrier.h"
#include "engine.h"
#include "engine_fixture.h"

namespace {

using namespace std::chrono_literals;

// Ends the test program with a failure when the guarded work makes no
// progress for `quiet`: a lost wake-up sleeps for ever, and ctest would
// only give up after many minutes.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds quiet) : what(std::move(what)), quiet(quiet)
    {
        thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    void progress() { ticks.fetch_add(1, std::memory_order_relaxed); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        uint64_t last = ticks.load(std::memory_order_relaxed);
        auto since = std::chrono::steady_clock::now();
        while (!stopping) {
            wake.wait_for(lock, 100ms);
            const uint64_t now = ticks.load(std::memory_order_relaxed);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (!stopping && std::chrono::steady_clock::now() - since > quiet) {
                ADD_FAILURE() << what << ": no progress for " << quiet.count() << " s after " << now
                              << " rounds; a thread sleeps without being woken";
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::string what;
    std::chrono::seconds quiet;
    std::atomic<uint64_t> ticks{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

// Pins this thread (and the threads it starts) to at most two of its CPUs
// and keeps each of them busy with a spinning thread, so that the threads
// under test outnumber the free cores on any machine.
class BusyCores {
public:
    BusyCores()
    {
        sched_getaffinity(0, sizeof saved, &saved);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int c = 0; c < CPU_SETSIZE && count < 2; ++c)
            if (CPU_ISSET(c, &saved)) {
                CPU_SET(c, &chosen);
                ++count;
            }
        EXPECT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
        for (unsigned i = 0; i < count; ++i)
            spinners.emplace_back([this] {
                while (!stop.load(std::memory_order_relaxed))
                    ;
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (auto& t : spinners)
            t.join();
        sched_setaffinity(0, sizeof saved, &saved);
    }
    unsigned count = 0;

private:
    cpu_set_t saved;
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
};

TEST(StepBarrier, ReleasesEveryRoundTogetherOnBusyCores)
{
    BusyCores busy;
    constexpr unsigned parties = 12;
    constexpr uint32_t rounds = 20000;
    StepBarrier barrier(parties);
    Watchdog dog("StepBarrier", 20s);
    std::atomic<uint32_t> arrivals{0};
    uint32_t completions = 0;         // written by the completions only
    std::atomic<uint32_t> early{0};   // a thread let through before the last arrival
    std::atomic<uint32_t> unseen{0};  // a completion whose write a thread did not see
    auto party = [&] {
        for (uint32_t r = 0; r < rounds; ++r) {
            arrivals.fetch_add(1, std::memory_order_relaxed);
            barrier.arriveAndWait([&] {
                if (arrivals.load(std::memory_order_relaxed) != (r + 1) * parties)
                    early.fetch_add(1);
                ++completions;
                dog.progress();
            });
            if (arrivals.load(std::memory_order_relaxed) < (r + 1) * parties)
                early.fetch_add(1);
            if (completions != r + 1)
                unseen.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < parties; ++t)
        threads.emplace_back(party);
    party();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(completions, rounds);
    EXPECT_EQ(early.load(), 0u);
    EXPECT_EQ(unseen.load(), 0u);
}

TEST(StepCounter, AWaiterAsleepWakesAtTheCountItWaitsFor)
{
    // The publisher pauses long enough for the waiter to stop spinning and
    // sleep; each count must wake it, none before its turn.
    StepCounter counter;
    Watchdog dog("StepCounter", 10s);
    std::atomic<uint32_t> seen{0};
    std::atomic<uint32_t> early{0};
    std::thread waiter([&] {
        for (uint32_t n = 1; n <= 5; ++n) {
            counter.await(n);
            if (counter.value() < n)
                early.fetch_add(1);
            seen.store(n);
            dog.progress();
        }
    });
    for (uint32_t n = 1; n <= 5; ++n) {
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(seen.load(), n - 1) << "the waiter went on before count " << n;
        counter.publish(n);
    }
    waiter.join();
    EXPECT_EQ(seen.load(), 5u);
    EXPECT_EQ(early.load(), 0u);
}

// A grid of 5 x 5 x 33 nodes with absorbing faces and a soft source: 16
// slabs of two or three planes.
std::unique_ptr<Simulation> tinyBoard(unsigned threads)
{
    const std::string text = "Sim 0 1e-6 4 tiny.dat\n"
                             "Freq 2 1e9 10e9 5\n"
                             "Boundary 2 2 2 2 2 2\n" +
                             meshLine('x', 5, 1e-3) + meshLine('y', 5, 1e-3) + meshLine('z', 33, 1e-3) +
                             "Electric 1 6 50 x 2e-3,2e-3,10e-3 2e-3,2e-3,12e-3\n";
    testing::internal::CaptureStdout();
    auto sim = loadSimulation(text, threads);
    testing::internal::GetCapturedStdout();
    if (sim)
        sim->engine->setMinCellsPerThread(1);
    return sim;
}

std::vector<float> fieldsOf(const FdtdEngine& e)
{
    const std::size_t floats = e.positions() * 12;
    std::vector<float> out(e.E(), e.E() + floats);
    out.insert(out.end(), e.H(), e.H() + floats);
    return out;
}

// The 16 slabs run on as many threads as the two busy CPUs allow (the
// step loop starts no more), grouped; before, on 16 threads.
TEST(StepBarrier, ThousandsOfTinyBatchesOfSixteenSlabsOnBusyCores)
{
    constexpr unsigned batches = 3000;
    auto lengthOf = [](unsigned batch) { return 1u + batch % 3; };

    auto one = tinyBoard(1);
    ASSERT_TRUE(one);
    for (unsigned i = 0; i < batches; ++i)
        one->engine->runSteps(lengthOf(i));
    const std::vector<float> reference = fieldsOf(*one->engine);
    double sum = 0.0;
    for (float f : reference)
        sum += std::fabs(f);
    ASSERT_GT(sum, 0.0) << "the source must have reached the fields";

    auto many = tinyBoard(16);
    ASSERT_TRUE(many);
    FdtdEngine& e = *many->engine;
    ASSERT_EQ(e.activeThreads(), 16u);
    {
        BusyCores busy;
        Watchdog dog("FdtdEngine::runSteps", 20s);
        for (unsigned i = 0; i < batches; ++i) {
            e.runSteps(lengthOf(i));
            dog.progress();
        }
    }
    EXPECT_EQ(e.step(), one->engine->step());
    const std::vector<float> fields = fieldsOf(e);
    ASSERT_EQ(fields.size(), reference.size());
    EXPECT_EQ(std::memcmp(fields.data(), reference.data(), fields.size() * sizeof(float)), 0);
}

} // namespace
