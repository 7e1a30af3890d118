#include "barrier.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

StepBarrier::StepBarrier(unsigned parties) : parties(parties < 1 ? 1 : parties) {}

void StepBarrier::release(uint32_t seen)
{
    // No arrival of the next round can come before this store: every party
    // is still waiting for the generation to move.
    arrived.store(0, std::memory_order_relaxed);
    generation.store(seen + 1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&generation), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void StepBarrier::await(uint32_t seen)
{
    // The spin adapts to how long the waits are: a wait that ends while
    // spinning lets the next ones spin twice as long, one that has to sleep
    // halves it. On free cores the waits are short and end in the spin; on
    // cores shared with other work they last time slices, and spinning
    // would only take the core from the thread that is waited for.
    const uint32_t budget = spin.load(std::memory_order_relaxed);
    for (uint32_t spins = 0; spins < budget; ++spins) {
        if (generation.load(std::memory_order_acquire) != seen) {
            if (budget < spinLimit)
                spin.store(budget * 2 < spinLimit ? budget * 2 : spinLimit, std::memory_order_relaxed);
            return;
        }
        _mm_pause();
    }
    if (budget > minSpin)
        spin.store(budget / 2 > minSpin ? budget / 2 : minSpin, std::memory_order_relaxed);
    // The kernel compares the word with `seen` under its own lock before it
    // sleeps; a signal may also end the sleep early, hence the loop.
    while (generation.load(std::memory_order_acquire) == seen)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&generation), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void StepCounter::publish(uint32_t steps)
{
    done.store(steps, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&done), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void StepCounter::await(uint32_t steps)
{
    if (done.load(std::memory_order_acquire) >= steps)
        return;
    const uint32_t budget = spin.load(std::memory_order_relaxed);
    for (uint32_t spins = 0; spins < budget; ++spins) {
        _mm_pause();
        if (done.load(std::memory_order_acquire) >= steps) {
            if (budget < StepBarrier::spinLimit)
                spin.store(budget * 2 < StepBarrier::spinLimit ? budget * 2 : StepBarrier::spinLimit,
                           std::memory_order_relaxed);
            return;
        }
    }
    if (budget > StepBarrier::minSpin)
        spin.store(budget / 2 > StepBarrier::minSpin ? budget / 2 : StepBarrier::minSpin, std::memory_order_relaxed);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (uint32_t seen; (seen = done.load(std::memory_order_seq_cst)) < steps;)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&done), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}
