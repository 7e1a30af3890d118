#pragma once
// Field update kernels on the 4-lane grid layout: node x of a row lives in
// lane x / G of group x % G, so neighbours in x are neighbouring groups and
// only the first and the last group of a row need a lane shift.
#include <cstdint>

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
};

// E in the planes z = thread, thread + threads, ... below Nz.
void kernelUpdateE(const KernelGrid& g, unsigned thread, unsigned threads);
// H in the planes z = thread, thread + threads, ... below Nz - 1, rows below Ny - 1.
void kernelUpdateH(const KernelGrid& g, unsigned thread, unsigned threads);
// Relative field energy: eps0 * sum(E^2) + mu0 * sum(H^2) over planes and rows
// below the last.
double kernelFieldEnergy(const KernelGrid& g);
