#pragma once

#include "LaunchOverride.h"

#include <functional>

// While it lives, TThread starts threads the test can join, so it knows when a worker has really
// ended and what that worker left behind. Joining waits, taking events meanwhile, for the threads to
// end first: a worker may still need the UI thread for its last calls.
class JoinableLaunch {
public:
    JoinableLaunch();
    ~JoinableLaunch();
    JoinableLaunch(const JoinableLaunch&) = delete;
    JoinableLaunch& operator=(const JoinableLaunch&) = delete;

    // True when every thread asked for so far has started and ended within timeoutMs, and was joined. The default
    // suits threads with short bodies of the test's own.
    [[nodiscard]] bool JoinAll(int timeoutMs = ShortBodyTimeoutMs);

    static constexpr int ShortBodyTimeoutMs = 60'000;

    int Launched() const;

    // Runs on the thread that starts the threads, the launcher, just before each one starts, with the
    // object still unshared.
    void OnLaunch(std::function<void(TThread*)> hook);

    // Runs on each new thread, just before its body.
    void OnStart(std::function<void(TThread*)> hook);

private:
    LaunchOverride launch_;
};
