#pragma once

// At most Limit() thread bodies run at once while many wait; the others wait their turn in the order
// they started.
//
// Linux shares a processor among the threads that want it by weight, and a low priority only makes a
// worker's weight small, not nothing: with a thousand presses' four thousand workers the UI thread
// would get a sliver of a core, take seconds for a key and minutes for a close. Keeping the busy
// workers near the number of processors keeps the window answering; the processors are as busy as
// before, so the runs take as long in all.
//
// A short line is different: when all that are left, busy or waiting, fit in the limit and two more
// per processor, they all run at once. Turns of a fixed size would otherwise end a run with a few
// workers alone on a machine of idle processors (sixteen workers on fifteen took two turns' time); run
// together they share the processors as plain threads do. On fewer than four processors the turns of
// four share them already, and the line is never short. A worker keeps its place while it waits for the
// UI thread to take its result: when the window falls behind, fewer compute, and it catches up.
//
// The limit is never below four, so that the four workers of one press always run together, and is
// otherwise the number of processors the program may use. The window does not wait on the limit for
// its answers (a worker gives way to the UI thread the moment it wakes, see ThreadPriority.h); the
// limit bounds the UI thread's share lost to workers.
namespace BusyThreadLimit {

int Limit();

// Counts the processors the process may use now and makes the default limit of them. The start-up
// calls it once the process is pinned where it will run; until then, the first thread to ask counts.
void CountProcessors();

// Another limit for the threads that start from now on; 0 brings back the default. Benchmarks compare
// settings with it. Returns the previous limit.
int SetLimit(int limit);

// How many threads hold a place and how many wait for one, at the moment of the call.
struct Counts {
    int busy = 0;
    int waiting = 0;
};
Counts Now();

// Holds one of the places while it lives; waits for one first when all are taken.
class Turn {
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // Whether the thread waited in line for its place, rather than taking one at once.
    bool Waited() const { return waited_; }

private:
    bool waited_ = false;
};

} // namespace BusyThreadLimit
