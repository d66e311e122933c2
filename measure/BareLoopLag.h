#pragma once

#include <chrono>
#include <string>
#include <vector>

// The toolkit's own floor for the UI thread's lag under a load of workers: the calling thread's event
// loop, bare (no window work, no worker, no hand-over, no limit on how many compute at once), probed
// by a LagProbe exactly as the program's UI thread is, beside the same load of plain busy threads the
// machine's floor (LagFloor.h) is measured with.
//
// What this loop has above the machine's floor is the toolkit taking a posted event; what the program
// has above this loop is the program's own. Call it on a thread that may run an event loop, the UI
// thread: it runs a nested one, waking every 10 ms to see whether it is done, as the measuring harness
// waits for the program's workers.
struct BareLoopLag {
    std::vector<double> lags; // milliseconds, in the order the probe's events were posted
    std::string failure; // why the loop was not measured (a thread refused, a termination signal)

    // Samples for at least time and until the last busy thread is done.
    static BareLoopLag Measure(int presses, std::chrono::milliseconds spacing, std::chrono::duration<double> time);
};
