#include "platform/threads/BusyThreadLimit.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <utility>

namespace {

constexpr int ThreadsOfOnePress = 4;
// Measured on 15 processors: one more per processor left runs of 32 workers at 0.85-0.92 of plain
// threads' speed-up, two more at 0.92-1.01. On 2 processors turns of four matched plain threads already.
constexpr int ShortLinePerProcessor = 2;

// Each thread that waits has a condition of its own, so that an end wakes exactly the next one, not
// every waiting thread at once. The line is linked through the waiters themselves, which live on their
// threads' stacks: waiting takes no memory, so it cannot fail when none is left.
struct Waiter {
    std::condition_variable admitted;
    bool hasTurn = false;
    Waiter* next = nullptr;
};

int AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

struct State {
    std::mutex mutex;
    int limit = 0; // not counted yet
    int processors = 0; // those the limit was counted on
    int busy = 0;
    int waiting = 0;
    Waiter* first = nullptr; // the line of waiting threads, oldest first
    Waiter* last = nullptr;
};

// Made before main, not by the first thread that starts, and counted only when asked, once the process
// may be pinned; never destroyed, as threads may still use it at exit.
State& SharedState = *new State;

State& Shared()
{
    return SharedState;
}

// Called with the state's lock held.
void Count(State& state)
{
    state.processors = AllowedProcessors();
    state.limit = std::max(ThreadsOfOnePress, state.processors);
}

// Called with the state's lock held.
int CountedLimit(State& state)
{
    if (state.limit == 0)
        Count(state);
    return state.limit;
}

// How many threads, busy or waiting, make a short line, which all run at once: the limit and two more
// per processor, so that the end of a run shares the processors as plain threads would instead of
// leaving most of them idle while the last few turns run alone. Where the limit of one press's four is
// above the processors, its turns share them already, and more at once would only slow the first.
// Called with the state's lock held.
int ShortLine(State& state)
{
    const int limit = CountedLimit(state);
    return limit <= state.processors ? limit + ShortLinePerProcessor * state.processors : limit;
}

// A thread may start when fewer than the limit are busy, or when the line is short. A long line, a
// burst of presses, runs the limit at a time. Called with the state's lock held.
bool MayStartOneMore(State& state)
{
    return state.busy < CountedLimit(state) || state.busy + state.waiting <= ShortLine(state);
}

// The places go to the oldest in line first, so none that came later can take one before them.
// Called with the state's lock held.
void AdmitFromTheLine(State& state)
{
    while (state.first && MayStartOneMore(state)) {
        Waiter* next = state.first;
        state.first = next->next;
        if (!state.first)
            state.last = nullptr;
        --state.waiting;
        ++state.busy;
        next->hasTurn = true;
        next->admitted.notify_one();
    }
}

} // namespace

int BusyThreadLimit::Limit()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return CountedLimit(state);
}

void BusyThreadLimit::CountProcessors()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    Count(state);
}

int BusyThreadLimit::SetLimit(int limit)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    const int previous = CountedLimit(state);
    if (limit > 0)
        state.limit = limit;
    else
        Count(state);
    AdmitFromTheLine(state); // a raised limit takes effect at once, a lowered one as threads end
    return previous;
}

BusyThreadLimit::Counts BusyThreadLimit::Now()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return {state.busy, state.waiting};
}

BusyThreadLimit::Turn::Turn()
{
    State& state = Shared();
    std::unique_lock lock(state.mutex);
    Waiter self;
    (state.last ? state.last->next : state.first) = &self;
    state.last = &self;
    ++state.waiting;
    AdmitFromTheLine(state);
    waited_ = !self.hasTurn;
    self.admitted.wait(lock, [&self] { return self.hasTurn; });
}

BusyThreadLimit::Turn::~Turn()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    --state.busy;
    AdmitFromTheLine(state);
}
