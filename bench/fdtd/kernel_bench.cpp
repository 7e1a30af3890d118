// The E and H kernels alone, on one thread, at every vector width this CPU
// runs: million cells per second for a grid that fits the caches and one
// that does not. Not a test; the widths' equality is the kernel test's.
//   fdtd_kernel_bench [steps]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels.h"

namespace {

struct Arrays {
    std::size_t floats;
    float *E, *H, *table;
    std::vector<uint32_t> index;
    // Cells are held in groups of four along x, the row rounded up, at 12 floats a group: nx = 151
    // gives 38 groups, so 456 floats per row.
    Arrays(unsigned nx, unsigned ny, unsigned nz) : floats(std::size_t((nx + 3) / 4) * ny * nz * 12)
    {
        E = static_cast<float*>(std::aligned_alloc(64, floats * 4 + 64));
        H = static_cast<float*>(std::aligned_alloc(64, floats * 4 + 64));
        table = static_cast<float*>(std::aligned_alloc(64, 64 * 4));
        for (std::size_t i = 0; i < floats; ++i)
            E[i] = H[i] = 1e-3f * float(i % 97);
        for (int i = 0; i < 64; ++i)
            table[i] = i % 12 < 12 ? 0.5f : 0.0f;
        // One index per group of 12 floats; every third group gets 3 and the others 0, so the
        // indices vary along the grid.
        index.assign(floats / 12, 0);
        for (std::size_t q = 0; q < index.size(); ++q)
            index[q] = 3 * (q % 3 == 0);
    }
    ~Arrays()
    {
        std::free(E);
        std::free(H);
        std::free(table);
    }
};

// A cell counts once for its E and H update together, and the padding that fills a row's last
// group is not counted.
double rate(unsigned nx, unsigned ny, unsigned nz, unsigned steps)
{
    Arrays a(nx, ny, nz);
    KernelGrid g;
    g.E = a.E, g.H = a.H, g.Ca = g.Cb = g.Da = g.Db = a.table;
    g.indexA = g.indexB = a.index.data();
    g.nx = nx, g.ny = ny, g.nz = nz, g.groups = (nx + 3) / 4;
    // One untimed pass, so that the loop below does not pay for the first use of the data.
    kernelUpdateE(g, 0, nz);
    kernelUpdateH(g, 0, nz);
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned s = 0; s < steps; ++s) {
        kernelUpdateE(g, 0, nz);
        kernelUpdateH(g, 0, nz);
    }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return double(nx) * ny * nz * steps / sec * 1e-6;
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned steps = argc > 1 ? unsigned(std::atoi(argv[1])) : 20;
    // The small grid gets 200 times the steps because it has 18432 cells against 3442951: with
    // steps = 20 that is about 74 against 69 million cell updates.
    struct Case {
        const char* name;
        unsigned nx, ny, nz, steps;
    } cases[] = {{"48x48x8 (in L2)", 48, 48, 8, steps * 200}, {"151^3 (memory)", 151, 151, 151, steps}};
    std::printf("%-18s %8s %10s\n", "grid", "width", "MC/s");
    for (const Case& c : cases)
        for (int repeat = 0; repeat < 3; ++repeat)
            for (KernelWidth w : kernelWidthsAvailable()) {
                // The width is not part of KernelGrid, so it has to be set before rate runs.
                setKernelWidth(w);
                std::printf("%-18s %8s %10.1f\n", c.name, kernelWidthName(w), rate(c.nx, c.ny, c.nz, c.steps));
                std::fflush(stdout);
            }
    return 0;
}
