#pragma once

#include <chrono>
#include <string>
#include <vector>

// The machine's own floor for the UI thread's lag under a load of workers: the same load made of plain
// threads, with no toolkit, no hand-over and no limit on how many compute at once.
//
// The busy threads are PlainPresses on the cores this process may use. Meanwhile a thread at the caller's
// priority wakes the calling thread every period, noting when, as the lag probe wakes the UI thread, and
// the calling thread, asleep in poll() as an event loop sleeps, records how late it takes each wake-up.
// What the program's lag has above this floor is the program's own; what the floor has is the machine's.
struct LagFloor {
    std::vector<double> lags; // milliseconds, in the order the wake-ups were made
    std::string failure; // why the floor was not measured (a thread refused); empty when it was

    // Samples for at least time and until the last busy thread is done.
    static LagFloor Measure(int presses, std::chrono::milliseconds spacing, std::chrono::duration<double> time,
                            std::chrono::microseconds period = std::chrono::microseconds(1000));
};
