#include "WorkerLauncher.h"

#include "platform/process/TerminationSignals.h"
#include "platform/threads/Thread.h"
#include "platform/threads/ThreadPriority.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<void (*)(TThread*)> ThreadEntry{nullptr};
std::atomic<TThread::Launcher> Previous{&TThread::LaunchSystemThread};

// Fixed slots written without a lock: a worker noting its time never waits for another.
class TimeLog {
public:
    void Note()
    {
        const std::size_t slot = count_.fetch_add(1);
        if (slot < Capacity)
            times_[slot].store(Clock::now().time_since_epoch().count());
    }

    void Reset() { count_.store(0); }

    std::vector<Clock::time_point> Times() const
    {
        std::vector<Clock::time_point> times;
        const std::size_t count = std::min(count_.load(), Capacity);
        for (std::size_t slot = 0; slot < count; ++slot)
            times.emplace_back(Clock::duration(times_[slot].load()));
        return times;
    }

private:
    static constexpr std::size_t Capacity = 16384;
    std::array<std::atomic<Clock::rep>, Capacity> times_{};
    std::atomic<std::size_t> count_{0};
};

TimeLog StartLog;
TimeLog EndLog;

// A press launches in the UI thread, but a test may start workers from anywhere.
std::atomic<int> LaunchedCount{0};
std::atomic<int> RefusedCount{0};
std::atomic<int> StartsLeft{-1}; // -1: no hold
std::mutex RefusalMutex;
std::error_code LatestRefusal;

void NotedEntry(TThread* thread)
{
    StartLog.Note();
    LowerWorkerThreadPriority();
    ThreadEntry.load()(thread);
    EndLog.Note();
}

// A held-back worker, like a refused one, is freed unstarted: its body never runs and no notice comes.
[[noreturn]] void HoldBack()
{
    throw std::system_error(std::make_error_code(std::errc::operation_canceled), "held back");
}

void Launch(void (*entry)(TThread*), TThread* thread)
{
    // Once the run is to end, no thread starts: each would only hold a core the end is waiting for.
    if (TerminationSignals::Pending() || StartsLeft == 0)
        HoldBack();
    ThreadEntry.store(entry);
    try {
        Previous.load()(&NotedEntry, thread);
    } catch (const std::system_error& refusal) {
        ++RefusedCount;
        const std::lock_guard lock(RefusalMutex);
        LatestRefusal = refusal.code();
        throw;
    }
    ++LaunchedCount;
    int left = StartsLeft.load();
    while (left > 0 && !StartsLeft.compare_exchange_weak(left, left - 1)) {
    }
}

} // namespace

namespace WorkerLauncher {

void Install()
{
    const TThread::Launcher before = TThread::SetLauncher(&Launch);
    if (before != &Launch)
        Previous.store(before);
}

void ResetStarts()
{
    StartLog.Reset();
    EndLog.Reset();
    LaunchedCount = 0;
    RefusedCount = 0;
    const std::lock_guard lock(RefusalMutex);
    LatestRefusal = {};
}

int Launched()
{
    return LaunchedCount;
}

int Refused()
{
    return RefusedCount;
}

std::error_code RefusalReason()
{
    const std::lock_guard lock(RefusalMutex);
    return LatestRefusal;
}

void StartOnly(int count)
{
    StartsLeft = count;
}

std::vector<Clock::time_point> Starts()
{
    return StartLog.Times();
}

std::vector<Clock::time_point> Ends()
{
    return EndLog.Times();
}

} // namespace WorkerLauncher
