#pragma once

// SIGTERM, SIGINT and SIGHUP, the Linux counterparts of a log-off, end the program normally with exit
// code 0, however early they come. Install() is the first thing the program does; from then on a
// signal is kept until the application object can take it: the descriptor becomes readable, and
// Pending() is true. Whatever keeps the UI thread from taking it, the watchdog ends the process soon after.
namespace TerminationSignals {

void Install(); // once per process; later calls do nothing
int ReadDescriptor(); // -1 when Install could not make one; the watchdog then ends the program alone
bool Pending();
int First(); // the first signal taken, 0 before any
void Acknowledge(); // takes one signal's byte from the descriptor

} // namespace TerminationSignals
