#pragma once
// StepBarrier: the meeting point of the step loop's threads.
//
// A generation-counting barrier. Arrivals are counted; the last one of a
// round runs the round's completion, resets the count and advances the
// generation word. Waiters spin on that word for a while that adapts to
// the recent waits, and then sleep on it with the kernel's futex, passing the generation they saw: when the word
// has moved on before the sleep begins, the call returns at once, so a
// wake-up cannot be lost between the check and the sleep. The last
// arrival wakes every sleeper unconditionally (a wake with nobody asleep
// costs one system call).
#include <atomic>
#include <cstdint>

class StepBarrier {
public:
    explicit StepBarrier(unsigned parties);
    StepBarrier(const StepBarrier&) = delete;
    StepBarrier& operator=(const StepBarrier&) = delete;

    // Blocks until all parties of this round have arrived. The last one
    // runs `completion` before any of them returns; whatever it writes is
    // visible to all of them afterwards.
    template <class Completion>
    void arriveAndWait(Completion&& completion)
    {
        if (parties == 1) {
            completion();
            return;
        }
        const uint32_t seen = generation.load(std::memory_order_acquire);
        if (arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == parties) {
            completion();
            release(seen);
            return;
        }
        await(seen);
    }
    void arriveAndWait()
    {
        arriveAndWait([] {});
    }

    unsigned parties;

    // Most pauses before a waiter sleeps: about 10 to 50 microseconds,
    // longer than the usual imbalance between slabs and far shorter than a
    // scheduler time slice. The fewest: enough to see a short wait end.
    static constexpr uint32_t spinLimit = 4000;
    static constexpr uint32_t minSpin = 32;

private:
    void release(uint32_t seen);
    void await(uint32_t seen);

    alignas(64) std::atomic<uint32_t> arrived{0};
    // Pauses before a sleep, learnt from the waits of this barrier.
    std::atomic<uint32_t> spin{spinLimit};
    // The futex word.
    alignas(64) std::atomic<uint32_t> generation{0};
};

// StepCounter: steps one thread has done on a plane that a neighbour waits
// for. The waiter spins for a while that adapts as the barrier's does, then
// sleeps on the counter word; the publisher makes a system call only when
// somebody sleeps (the waiter announces itself before its last look, the
// publisher looks after its store, both sequentially consistent, so one of
// them sees the other).
class alignas(64) StepCounter {
public:
    void publish(uint32_t steps);
    // Returns once the counter has reached `steps`.
    void await(uint32_t steps);
    uint32_t value() const { return done.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> sleepers{0};
    std::atomic<uint32_t> spin{StepBarrier::spinLimit};
};
