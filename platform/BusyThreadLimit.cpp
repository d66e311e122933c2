#include "BusyThreadLimit.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <utility>

namespace {

constexpr int ThreadsOfOnePress = 4;

struct Waiter {
    std::condition_variable admitted;
    bool hasTurn = false;
    Waiter* next = nullptr;
};

// Each thread that waits has a condition of its own, so that an end wakes exactly the next one, not
// every waiting thread at once. The line is linked through the waiters themselves, which live on their
// threads' stacks: waiting takes no memory, so it cannot fail when none is left.
int DefaultLimit()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::max(ThreadsOfOnePress, processors);
}

struct State {
    std::mutex mutex;
    int limit = 0; // not counted yet
    int busy = 0;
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
int CountedLimit(State& state)
{
    if (state.limit == 0)
        state.limit = DefaultLimit();
    return state.limit;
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
    state.limit = DefaultLimit();
}

int BusyThreadLimit::SetLimit(int limit)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    const int previous = CountedLimit(state);
    state.limit = limit > 0 ? limit : DefaultLimit();
    return previous;
}

BusyThreadLimit::Turn::Turn()
{
    State& state = Shared();
    std::unique_lock lock(state.mutex);
    if (state.busy < CountedLimit(state) && !state.first) {
        ++state.busy;
        return;
    }
    Waiter self;
    (state.last ? state.last->next : state.first) = &self;
    state.last = &self;
    self.admitted.wait(lock, [&self] { return self.hasTurn; });
}

BusyThreadLimit::Turn::~Turn()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    if (!state.first || state.busy > state.limit) { // a lowered limit takes effect as threads end
        --state.busy;
        return;
    }
    // The place goes straight to the next in line, so none that came later can take it first.
    Waiter* next = state.first;
    state.first = next->next;
    if (!state.first)
        state.last = nullptr;
    next->hasTurn = true;
    next->admitted.notify_one();
}
