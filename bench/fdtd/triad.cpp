// STREAM-style triad a[i] = b[i] + s * c[i] over arrays far larger than the
// caches, split over a given number of threads. Prints the best bandwidth in
// GB/s counted as 24 bytes per element (two loads, one store).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void forChunks(unsigned threads, std::size_t n, auto&& body)
{
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { body(n * t / threads, n * (t + 1) / threads); });
    for (auto& th : pool)
        th.join();
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned threads = argc > 1 ? unsigned(std::max(1, std::atoi(argv[1]))) : 1;
    const std::size_t n = argc > 2 ? std::size_t(std::atoll(argv[2])) : std::size_t(1) << 26; // 512 MB per array
    double* a = static_cast<double*>(std::aligned_alloc(64, n * sizeof(double)));
    double* b = static_cast<double*>(std::aligned_alloc(64, n * sizeof(double)));
    double* c = static_cast<double*>(std::aligned_alloc(64, n * sizeof(double)));
    if (!a || !b || !c) {
        std::fprintf(stderr, "ERROR: cannot allocate the triad arrays\n");
        return 1;
    }
    // First touch by the threads that use the data.
    forChunks(threads, n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i)
            a[i] = 0.0, b[i] = 1.0, c[i] = 2.0;
    });
    double best = 0.0;
    const double s = 3.0;
    for (int rep = 0; rep < 6; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        forChunks(threads, n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i)
                a[i] = b[i] + s * c[i];
        });
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rep > 0)
            best = std::max(best, 24.0 * double(n) / sec * 1e-9);
    }
    double check = 0.0;
    for (std::size_t i = 0; i < n; i += 4096)
        check += a[i];
    std::printf("%.3f\n", best);
    std::fprintf(stderr, "check %g\n", check);
    std::free(a), std::free(b), std::free(c);
    return 0;
}
