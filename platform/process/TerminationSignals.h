#pragma once

#include <atomic>

// SIGTERM, SIGINT and SIGHUP, the Linux counterparts of a log-off, end the program normally with exit
// code 0, however early they come. Install() is the first thing the program does; from then on a
// signal is kept until the application object can take it: the descriptor becomes readable, and
// Pending() is true. Whatever keeps the UI thread from taking it, the watchdog ends the process soon after.
namespace TerminationSignals {

namespace Detail {
extern std::atomic<bool> Received; // set by the handler
}

// What a measurement that a signal cut short says of itself.
inline constexpr const char* InterruptedReason = "interrupted by a termination signal";

void Install(); // once per process; later calls do nothing
int ReadDescriptor(); // -1 when Install could not make one; the watchdog then ends the program alone
// Inline, one load: the measuring loops read it at every step of the sum, as a worker reads its own
// stop flag, so that it costs them no more than the workers' check costs the workers.
inline bool Pending()
{
    return Detail::Received.load();
}
int First(); // the first signal taken, 0 before any
void Acknowledge(); // takes one signal's byte from the descriptor

} // namespace TerminationSignals
