#pragma once

#include <chrono>

// Worker threads run at a lower priority than the UI thread, and give way to it the moment it wakes.
//
// On Linux a CPU-bound thread gets the same share of a core as the UI thread, so a hundred busy workers
// on two cores leave the window one share in fifty and it stops answering (some desktops boost the
// thread that owns the foreground window; Linux does not). A worker therefore raises its own nice
// value first thing on its own thread (on Linux the value belongs to the thread, not the process).
// Alone on a core a niced thread runs as fast: niceness only decides who goes first when threads compete.
//
// A nice value sets a thread's share, not how long it keeps a core once picked: the scheduler lets the
// running thread finish its slice before a thread that wakes may take over, so the window's events
// waited up to a worker's slice. A worker therefore also asks for a longer slice than the default the
// UI thread keeps: since Linux 6.12 a waking thread whose slice is shorter than the running one's takes
// the core at once. The slice stays well below one worker's work: beside busy programs a worker at
// nice +10 waits some nine of its slices for each one it runs, and a slice longer than the work could
// hold back its start by that much. The share is still that of the nice value. SCHED_IDLE would give way as
// promptly, but a SCHED_IDLE thread weighs almost nothing: beside busy programs of the same session
// the workers would all but stop. Older kernels ignore the slice and the nice value acts alone.
//
// The nice value is the main (UI) thread's plus the increment, clamped to the weakest priority, so a
// program started with `nice` keeps its workers below its own window, and calling this twice changes
// nothing. Where the system refuses the slice the worker sets the nice value alone; where it refuses
// that too the thread keeps the priority it has: the program works the same, only the window may lag
// under heavy load.
inline constexpr int DefaultWorkerNiceIncrement = 10;
// Above the scheduler's default slice on any number of processors, and a fraction of one worker's work.
inline constexpr std::chrono::milliseconds WorkerSlice{10};

void LowerWorkerThreadPriority();

// Whether workers run below the UI thread at all (an increment above 0).
bool WorkersAreLowered();

// The thread that makes the workers takes their nice value itself, so that each thread it makes is born
// with it (a new thread inherits it); calling it again after a change of setting follows the setting
// where the system lets a thread follow it (a thread may lower its priority, not raise it). It keeps the
// scheduler's default slice: born with the workers' long slice, a new worker waited behind the long slices
// of those made before it, on two cores the fourth of a press first ran 16 ms after the press; born with
// the default, shorter than a computing worker's, it takes its first turn at once and asks for the long
// slice itself as it starts (LowerWorkerThreadPriority).
void MatchWorkerNice();

// Born at the UI thread's priority, a worker has often just taken the UI thread's core, and was seen to
// keep it for milliseconds more once lowered. A thread this call lowered gives its core up once as it
// begins to compute, so that the UI thread goes on with the press that made it; later calls, and calls
// on a thread lowered before, do nothing. A thread that first waits for its turn to compute gives the
// core up by waiting, and forgets the debt instead: yielded, it would stay runnable, one of thousands
// in a burst, until it ran again only to start its wait.
void GiveTheCoreBackToComputeLowered();
void ForgetTheCoreOwed();

// The increment the next workers use; 0 leaves them at the UI thread's priority and slice. Benchmarks
// compare settings with it. Returns the previous increment.
int SetWorkerNiceIncrement(int increment);

// How a worker asks for its nice value and its slice at once: 0 when granted, otherwise -1 with errno
// set and the thread as it was. Tests replace it to simulate a system that refuses; nullptr brings back
// the system's own. Returns the previous request.
using WorkerSliceRequest = int (*)(int nice, std::chrono::nanoseconds slice);
WorkerSliceRequest SetWorkerSliceRequest(WorkerSliceRequest request);
int RequestSliceFromSystem(int nice, std::chrono::nanoseconds slice);
