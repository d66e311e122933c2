#pragma once

#include <optional>
#include <string>

// The machine's own ideal for the workers' loop: the same sum on plain threads started together, with
// no window, no hand-over to the UI thread and no limit on how many compute at once, as a program
// written in plain C would run it. Each thread has the workers' floating-point mode and priority, so
// that only what the program adds around the loop differs.
struct PlainLoop {
    double seconds = 0;  // from the threads' release to the last one's end
    std::string failure; // why the loop did not run: a thread refused, a wrong sum; empty when it did

    static PlainLoop Run(int threads);
};
