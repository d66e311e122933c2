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
    int limit = DefaultLimit();
    int busy = 0;
    Waiter* first = nullptr; // the line of waiting threads, oldest first
    Waiter* last = nullptr;
};

// Made before main, not by the first thread that starts; never destroyed, as threads may still use it
// at exit.
State& SharedState = *new State;

State& Shared()
{
    return SharedState;
}

} // namespace

int BusyThreadLimit::Limit()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.limit;
}

int BusyThreadLimit::SetLimit(int limit)
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.limit, limit > 0 ? limit : DefaultLimit());
}

BusyThreadLimit::Turn::Turn()
{
    State& state = Shared();
    std::unique_lock lock(state.mutex);
    if (state.busy < state.limit && !state.first) {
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
