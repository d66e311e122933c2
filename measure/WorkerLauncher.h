#pragma once

#include <chrono>
#include <system_error>
#include <vector>

// Starts the program's workers the way the thread class does, with additions for the measurements:
// each worker lowers its own priority first thing, as the program's workers do, so that a setting
// chosen with SetWorkerNiceIncrement holds, and each notes when its thread began to run and when it
// was done, its completion notice run in the UI thread. It counts the threads started and those the
// system refused, and starts none once a termination signal has come.
namespace WorkerLauncher {

// Goes through the launcher installed before, so that a test can still stand in for the system's threads.
void Install();

// Forgets the times and counts noted so far.
void ResetStarts();
// When each worker started, and when each was done, since the last reset (at most 16384 of each are kept).
std::vector<std::chrono::steady_clock::time_point> Starts();
std::vector<std::chrono::steady_clock::time_point> Ends();

// Threads started, and refused by the system, since the last reset; the reason of the latest refusal.
int Launched();
int Refused();
std::error_code RefusalReason();

// From now on only the next count workers start; the others are held back, as if never asked for,
// until a count of -1 lifts the hold. A measurement of one worker presses the button with a count of 1.
void StartOnly(int count);

} // namespace WorkerLauncher
