/*
 * Counts worker launches and ends by standing in as TThread's launcher while a TrackedLaunch
 * lives, and can refuse chosen launches as if the system had no thread to give.
 */
#include "TrackedLaunch.h"

#include "RunBound.h"

#include <QTest>

#include <atomic>
#include <system_error>

namespace {

// A launcher is a plain function, so what it needs lives here; one TrackedLaunch at a time.
std::atomic<std::uint32_t> RefusedCalls{0};
std::atomic<int> CallCount{0};
std::atomic<int> StartedCount{0};
std::atomic<int> EndedCount{0};
std::atomic<void (*)(TThread*)> Entry{nullptr};

void RunTracked(TThread* thread)
{
    Entry.load()(thread);
    EndedCount.fetch_add(1);
}

void LaunchTracked(void (*entry)(TThread*), TThread* thread)
{
    const int call = CallCount.fetch_add(1);
    // Bit n refuses call n, counted from 0: with 5 (binary 101) the first and third launches
    // throw. Shifting a 32-bit value by 32 or more is undefined, hence the limit.
    if (call < 32 && (RefusedCalls.load() >> call & 1u))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread refused by the test");
    Entry.store(entry);
    TThread::LaunchSystemThread(&RunTracked, thread);
    // Reached only when the launch did not throw, so refused calls never count as started.
    StartedCount.fetch_add(1);
}

} // namespace

TrackedLaunch::TrackedLaunch(std::uint32_t refusedCalls)
{
    RefusedCalls = refusedCalls;
    CallCount = 0;
    StartedCount = 0;
    EndedCount = 0;
    previous_ = TThread::SetLauncher(&LaunchTracked);
}

TrackedLaunch::~TrackedLaunch()
{
    TThread::SetLauncher(previous_);
}

int TrackedLaunch::Calls() const
{
    return CallCount.load();
}

int TrackedLaunch::Started() const
{
    return StartedCount.load();
}

int TrackedLaunch::Ended() const
{
    return EndedCount.load();
}

bool TrackedLaunch::AwaitEnded() const
{
    return QTest::qWaitFor([] { return EndedCount.load() == StartedCount.load(); }, RunBoundMs(Started()));
}
