#pragma once
// Set-up work spread over threads by z planes: each thread takes one
// contiguous range, so a pass that writes per plane gives the same bits at
// any thread count.
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The planes [begin, end) cut into `parts` contiguous ranges (fewer when
// there are fewer planes), the first ranges taking the remainder; range t
// is {cuts[t], cuts[t + 1]}.
inline std::vector<uint32_t> planeCuts(unsigned parts, uint32_t begin, uint32_t end)
{
    const uint32_t count = end > begin ? end - begin : 0;
    if (parts > count)
        parts = count;
    if (parts < 1)
        parts = 1;
    std::vector<uint32_t> cuts(parts + 1, begin);
    const uint32_t base = count / parts, extra = count % parts;
    for (unsigned t = 0; t < parts; ++t)
        cuts[t + 1] = cuts[t] + base + (t < extra ? 1u : 0u);
    return cuts;
}

// Calls fn(t, cuts[t], cuts[t + 1]) for each range t, range 0 on the
// calling thread. Returns when every call has returned; the first exception
// of a call is rethrown here. A thread that cannot be started leaves its
// range to the caller.
template <typename Fn>
void forRanges(const std::vector<uint32_t>& cuts, Fn&& fn)
{
    const unsigned parts = cuts.size() > 1 ? unsigned(cuts.size() - 1) : 0;
    if (parts == 0)
        return;
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](unsigned t) {
        try {
            fn(t, cuts[t], cuts[t + 1]);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    std::vector<unsigned> leftover;
    pool.reserve(parts);
    leftover.reserve(parts);
    for (unsigned t = 1; t < parts; ++t) {
        try {
            pool.emplace_back(run, t);
        } catch (const std::system_error&) {
            leftover.push_back(t);
        }
    }
    run(0);
    for (unsigned t : leftover)
        run(t);
    for (std::thread& th : pool)
        th.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

// forRanges over planeCuts(threads, begin, end); any index range will do.
template <typename Fn>
void forPlaneRanges(unsigned threads, uint32_t begin, uint32_t end, Fn&& fn)
{
    forRanges(planeCuts(threads, begin, end), fn);
}

// Calls fn(t, z) once for every plane z of [begin, end), handing the planes
// out one by one to whichever of the threads t is free: for passes whose
// cost differs from plane to plane. fn must not depend on which thread
// takes a plane, or on the order.
template <typename Fn>
void forEachPlane(unsigned threads, uint32_t begin, uint32_t end, Fn&& fn)
{
    std::atomic<uint32_t> next{begin};
    forPlaneRanges(threads, begin, end, [&](unsigned t, uint32_t, uint32_t) {
        for (uint32_t z = next.fetch_add(1, std::memory_order_relaxed); z < end;
             z = next.fetch_add(1, std::memory_order_relaxed))
            fn(t, z);
    });
}
