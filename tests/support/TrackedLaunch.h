#pragma once

#include "LaunchOverride.h"

#include <cstdint>

// While it lives, TThread starts each thread on a system thread of its own, as it normally does, but
// through a wrapper that notes when the thread's run is over (completion notice and self-deletion
// included): a test then knows that no worker is left when it goes on. The calls that refusedCalls
// picks (bit n: the n-th start since construction, counted from 0) are refused the way the system
// refuses a thread, with std::system_error.
class TrackedLaunch {
public:
    explicit TrackedLaunch(std::uint32_t refusedCalls = 0);
    TrackedLaunch(const TrackedLaunch&) = delete;
    TrackedLaunch& operator=(const TrackedLaunch&) = delete;

    // Both once the launcher thread has tried every start asked for so far.
    int Calls() const; // starts asked for, refused ones included
    int Started() const; // threads that really started
    int Ended() const; // of those, the ones whose run is over

    // Takes events, which the workers need for their last calls, until every started thread has
    // ended its run; false if that did not happen within what as many benchmark loops may take here.
    [[nodiscard]] bool AwaitEnded() const;

private:
    LaunchOverride launch_; // puts the previous launcher back when it goes
};
