#pragma once
// Field update kernels on the 4-lane grid layout: node x of a row lives in
// lane x / G of group x % G, so neighbours in x are neighbouring groups and
// only the first and the last group of a row need a lane shift.
#include <cstdint>
#include <vector>

struct KernelGrid {
    float* E = nullptr;
    float* H = nullptr;
    const float* Ca = nullptr;
    const float* Cb = nullptr;
    const float* Da = nullptr;
    const float* Db = nullptr;
    const uint32_t* indexA = nullptr; // per group: first factor vector of (Ca, Da)
    const uint32_t* indexB = nullptr; // per group: first factor vector of (Cb, Db)
    uint32_t nx = 0, ny = 0, nz = 0;
    uint32_t groups = 0;
    uint32_t zBase = 0; // first stored plane: E and H hold planes zBase ...
};

// Vector width of the E and H kernels: every width gives the same bits.
// 4 lanes (sse), the fastest in this layout, unless FDTDSIM_KERNEL_WIDTH
// names another width the CPU runs (avx2, avx512).
enum class KernelWidth { sse, avx2, avx512 };
const char* kernelWidthName(KernelWidth w);
std::vector<KernelWidth> kernelWidthsAvailable();
KernelWidth kernelWidth();
// False (and no change) when this CPU lacks the width.
bool setKernelWidth(KernelWidth w);

// E in the planes zBegin <= z < zEnd (and below Nz).
void kernelUpdateE(const KernelGrid& g, uint32_t zBegin, uint32_t zEnd);
// H in the planes zBegin <= z < zEnd below Nz - 1, rows below Ny - 1.
void kernelUpdateH(const KernelGrid& g, uint32_t zBegin, uint32_t zEnd);
// Relative field energy eps0 * sum(E^2) + mu0 * sum(H^2) of each plane
// zBegin <= z < zEnd into perPlane[z]; planes and rows that are the last
// count 0.
void kernelPlaneEnergies(const KernelGrid& g, uint32_t zBegin, uint32_t zEnd, double* perPlane);
// The plane energies added in plane order, so that the total does not
// depend on how the planes were shared out.
double sumPlaneEnergies(const std::vector<double>& perPlane);
// Both steps over the whole grid.
double kernelFieldEnergy(const KernelGrid& g);
