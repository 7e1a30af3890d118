#pragma once
// Helpers of Simulation::run shared with its tests.
#include <cstdint>

// Verbose level of a run inside another program: no progress tokens and no
// progress messages (its hooks report instead); warnings and errors stay.
constexpr int kSilentLevel = -2;

// Steps per batch: nyquistSteps / samplesPerNyquist, at least 1.
uint32_t batchLength(uint32_t nyquistSteps, uint32_t samplesPerNyquist);
// Milliseconds of a monotonic wall clock.
long long millisecondClock();

// Quiet-mode progress: the value for a report at step s is s * 22 / length + 3
// while the pulse runs, then ln(ratio) / ln(energyLimit) * 100. Returns true
// with the token value (at most 99) when it is above the last printed one.
bool nextProgressToken(uint32_t s, uint32_t length, double ratio, double energyLimit, uint32_t& lastPrinted);

