#pragma once

#include <chrono>
#include <vector>

// Starts the program's workers the way the thread class does, with additions for the measurements:
// each worker lowers its own priority first thing, as the program's workers do, so that a setting
// chosen with SetWorkerNiceIncrement holds, and each notes when its thread began to run and when it
// was done, its completion notice run in the UI thread.
namespace WorkerLauncher {

// Goes through the launcher installed before, so that a test can still stand in for the system's threads.
void Install();

// Forgets the times noted so far.
void ResetStarts();
// When each worker started, and when each was done, since the last reset (at most 16384 of each are kept).
std::vector<std::chrono::steady_clock::time_point> Starts();
std::vector<std::chrono::steady_clock::time_point> Ends();

} // namespace WorkerLauncher
