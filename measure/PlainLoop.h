#pragma once

#include <chrono>
#include <optional>
#include <string>

// The machine's own ideal for the workers' loop: the same sum on plain threads started together, with
// no window, no hand-over to the UI thread and no limit on how many compute at once, as a program
// written in plain C would run it. Each thread has the workers' floating-point mode and priority, so
// that only what the program adds around the loop differs.
struct PlainLoop {
    double seconds = 0; // from the threads' release to the last one's end
    double sumsPerSecond = 0; // Repeat: each thread's completed sums over its own time, added up
    std::string failure; // why the loop did not run: a thread refused, a wrong sum, a termination
        // signal, which cuts each thread's sum short; empty when it did

    // Each thread computes the sum once.
    static PlainLoop Run(int threads);
    // Each thread computes the sum again and again until the time is up (or a termination signal has
    // come), and counts the sums it completed: work done in a fixed time, as sysbench and 7-Zip count.
    static PlainLoop Repeat(int threads, std::chrono::duration<double> time);
};
