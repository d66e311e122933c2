#pragma once

// Worker threads run at a lower scheduling priority than the UI thread.
//
// On Linux a CPU-bound thread gets the same share of a core as the UI thread, so a hundred busy workers
// on two cores leave the window one share in fifty and it stops answering (some desktops boost the
// thread that owns the foreground window; Linux does not). A worker therefore raises its own nice
// value first thing on its own thread (on Linux the value belongs to the thread, not the process).
// Alone on a core a niced thread runs as fast: niceness only decides who goes first when threads compete.
//
// The value set is the main (UI) thread's nice value plus the increment, clamped to the weakest
// priority, so a program started with `nice` keeps its workers below its own window, and calling this
// twice changes nothing. If the system refuses, the thread keeps the priority it has: the program
// works the same, only the window may lag under heavy load.
inline constexpr int DefaultWorkerNiceIncrement = 10;

void LowerWorkerThreadPriority();

// The increment the next workers use; 0 leaves them at the UI thread's priority. Benchmarks compare
// settings with it. Returns the previous increment.
int SetWorkerNiceIncrement(int increment);
