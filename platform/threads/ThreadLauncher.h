#pragma once

class TThread;

// One thread of the program's own starts every TThread's system thread, at the workers' nice value, so
// that each thread it makes is born lowered.
//
// A new thread starts at its creator's priority, and the scheduler often puts it on its creator's core.
// Made by the UI thread, each worker took that core at nice 0 and kept it until the next tick (4 ms on a
// 250 Hz kernel) before it could lower itself, while the window's events waited; three such workers kept
// the UI thread runnable for 8 ms after a click. Made by a thread that already runs at the workers' nice
// value, a worker has it from its first instruction, and the UI thread goes first. The launcher keeps the
// default slice, so that a newborn takes its first turn before the computing workers' long slices end
// (see MatchWorkerNice).
//
// The creator only links the object into a list (one atomic exchange, no lock, no allocation) and posts a
// semaphore; it never waits for the launcher, which runs at a lower priority than the UI thread and may
// be preempted by the very workers it just made. Nothing needs its answer: a thread the system refuses
// is freed unstarted there, and creation has already returned normally. The objects start in the order
// they were handed over.
//
// Where the workers run at the UI thread's priority (an increment of 0, which only benchmarks choose),
// or where the system gave the program no launcher thread, the creator starts the thread itself, as
// the launcher would, since a lowered launcher cannot raise its threads back.
class ThreadLauncher {
public:
    ThreadLauncher() = delete;

    // Makes the launcher thread now, where it is cheap: at start-up, before there is a window to delay.
    // The first hand-over makes it otherwise.
    static void Prepare();

    // Has the thread class start thread's system thread on the launcher thread, after every object
    // handed over before it; returns at once.
    static void Hand(TThread* thread);

    // Objects handed over whose start has not been tried yet: 0 once every thread asked for has started
    // or was refused, which is when the counts of started and refused threads are final.
    static int Pending();

    // Gives the calling thread the program's own name. A thread takes its name from the thread that
    // made it, so the launcher's threads would carry the launcher's: a worker calls this first, and
    // reads, as before, as one of the program's own unnamed threads (in ps, top, and /proc).
    static void NameAsProgram();

private:
    static void Serve();
    static TThread* OldestFirst(TThread* newestFirst);
};
