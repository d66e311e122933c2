#include "TrackedLaunch.h"

#include "RunBound.h"
#include "platform/threads/ThreadLauncher.h"

#include <QTest>

#include <atomic>
#include <system_error>
#include <thread>

namespace {

// Counted here rather than in the object: a thread may still be ending its run after a failed test
// let the object go. One TrackedLaunch at a time.
std::atomic<int> CallCount{0};
std::atomic<int> StartedCount{0};
std::atomic<int> EndedCount{0};

// Starts the counts afresh.
ThreadLaunch LaunchTracked(std::uint32_t refusedCalls)
{
    CallCount = 0;
    StartedCount = 0;
    EndedCount = 0;
    return [refusedCalls](void (*entry)(TThread*), TThread* thread) {
        const int call = CallCount.fetch_add(1);
        if (call < 32 && (refusedCalls >> call & 1u))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread refused by the test");
        std::thread([entry, thread] {
            entry(thread);
            EndedCount.fetch_add(1);
        }).detach();
        StartedCount.fetch_add(1);
    };
}

// The press returns before its threads are made: the counts are final once the launcher thread has
// tried every start asked for. Bounded, so that a lost start fails the check that reads the count.
void AwaitLaunches()
{
    // Its result is not needed here: a start still pending shows in the count the caller then checks.
    static_cast<void>(QTest::qWaitFor([] { return ThreadLauncher::Pending() == 0; }, RunBoundMs(1)));
}

} // namespace

TrackedLaunch::TrackedLaunch(std::uint32_t refusedCalls)
    : launch_(LaunchTracked(refusedCalls))
{
}

int TrackedLaunch::Calls() const
{
    AwaitLaunches();
    return CallCount.load();
}

int TrackedLaunch::Started() const
{
    AwaitLaunches();
    return StartedCount.load();
}

int TrackedLaunch::Ended() const
{
    return EndedCount.load();
}

bool TrackedLaunch::AwaitEnded() const
{
    AwaitLaunches();
    return QTest::qWaitFor([] { return EndedCount.load() == StartedCount.load(); }, RunBoundMs(Started()));
}
