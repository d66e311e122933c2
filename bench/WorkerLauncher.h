#pragma once

#include <chrono>
#include <vector>

// Starts the program's workers the way the thread class does, with two additions for the benchmark:
// each worker lowers its own priority first thing, as the program's workers do, so that a setting
// chosen with SetWorkerNiceIncrement holds, and each notes when its thread began to run.
namespace WorkerLauncher {

void Install();

// Forgets the start times noted so far.
void ResetStarts();
// When each worker started since the last reset (at most 256 are kept).
std::vector<std::chrono::steady_clock::time_point> Starts();

} // namespace WorkerLauncher
