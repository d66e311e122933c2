#pragma once

#include "platform/threads/Thread.h"

#include <functional>

// How a test has TThread start a thread: entry(thread) is to run on the new thread, or the launch
// throws std::system_error as the system does when it refuses one.
using ThreadLaunch = std::function<void(void (*entry)(TThread*), TThread* thread)>;

// While it lives, TThread starts every thread through launch; what started them before comes back
// when it goes. Overrides nest, the innermost one in force.
class LaunchOverride {
public:
    explicit LaunchOverride(ThreadLaunch launch);
    ~LaunchOverride();
    LaunchOverride(const LaunchOverride&) = delete;
    LaunchOverride& operator=(const LaunchOverride&) = delete;

private:
    ThreadLaunch outer_; // the override this one hides, if any
    TThread::Launcher previous_;
};
