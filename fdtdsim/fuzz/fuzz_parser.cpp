// libFuzzer target: the loader's line-end normalisation, the parser, the
// written-back model and, for small grids, the whole set-up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine.h"
#include "inputfile.h"
#include "prepare.h"
#include "simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = (char*)std::malloc(size + 1);
    if (!text)
        return 0;
    std::memcpy(text, data, size);
    normaliseLineEnds(text, size);
    verbose = 1;
    {
        // A model the parser accepts must write back to text that parses
        // to the same model.
        std::string copy(text);
        Model model;
        if (parse(model, copy.data()) == 0) {
            std::string written = writeInput(model);
            Model again;
            if (parse(again, written.data()) != 0 || !(again == model))
                __builtin_trap();
        }
    }
    {
        Simulation simulation(1);
        const int code = parse(simulation, text);
        std::free(text);
        const FdtdEngine& e = *simulation.engine;
        // Set-up time grows with the cell count; keep each input quick.
        if (code == 0 && (uint64_t)e.nodes(0) * e.nodes(1) * e.nodes(2) <= 20000)
            simulation.setup();
    }
    return 0;
}

// Counts in an input can ask for any amount of memory. Larger requests fail
// here as they would on a machine without that memory, so the fuzzer checks
// that such failures are handled instead of stopping at its own limit.
namespace {
constexpr std::size_t kLargest = (std::size_t)256 << 20;
}

void* operator new(std::size_t n)
{
    void* p = n <= kLargest ? std::malloc(n ? n : 1) : nullptr;
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return n <= kLargest ? std::malloc(n ? n : 1) : nullptr;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
