/*
 * Runs each launched TThread on a std::thread that is kept, so that a test can wait for its end.
 * Each thread counts itself in Ended once its entry returns; JoinAll waits for that count to reach
 * Launched(), then joins. The state is file-wide, so the destructor clears it.
 */
#include "JoinableLaunch.h"

#include "platform/threads/ThreadLauncher.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::mutex Mutex;
std::vector<std::thread> Threads;
std::atomic<int> Ended{0};
std::function<void(TThread*)> LaunchHook;
std::function<void(TThread*)> StartHook;

void LaunchJoinable(void (*entry)(TThread*), TThread* thread)
{
    std::lock_guard lock(Mutex);
    // Called with Mutex held: a hook that calls Launched() or OnStart() would deadlock.
    if (LaunchHook)
        LaunchHook(thread);
    // Copies the start hook, so a later OnStart reaches only later launches.
    Threads.emplace_back([entry, thread, onStart = StartHook] {
        if (onStart)
            onStart(thread);
        entry(thread);
        Ended.fetch_add(1);
    });
}

} // namespace

JoinableLaunch::JoinableLaunch()
    : launch_(&LaunchJoinable)
{
}

JoinableLaunch::~JoinableLaunch()
{
    // Must come before the lock, since JoinAll takes Mutex itself.
    if (!JoinAll()) {
        // A test already failed; leave its stuck threads behind rather than hang here.
        std::lock_guard lock(Mutex);
        for (std::thread& thread : Threads)
            thread.detach();
        Threads.clear();
        Ended = 0;
    }
    std::lock_guard lock(Mutex);
    LaunchHook = nullptr;
    StartHook = nullptr;
}

void JoinableLaunch::OnLaunch(std::function<void(TThread*)> hook)
{
    std::lock_guard lock(Mutex);
    LaunchHook = std::move(hook);
}

void JoinableLaunch::OnStart(std::function<void(TThread*)> hook)
{
    std::lock_guard lock(Mutex);
    StartHook = std::move(hook);
}

int JoinableLaunch::Launched() const
{
    std::lock_guard lock(Mutex);
    return int(Threads.size());
}

// On timeout nothing is joined or reset, so it can be called again.
bool JoinableLaunch::JoinAll(int timeoutMs)
{
    // The launcher thread starts them after Create has returned: first every start asked for is made.
    if (!QTest::qWaitFor([this] { return ThreadLauncher::Pending() == 0 && Ended.load() == Launched(); }, timeoutMs))
        return false;
    std::lock_guard lock(Mutex);
    for (std::thread& thread : Threads)
        thread.join();
    Threads.clear();
    Ended = 0;
    return true;
}
