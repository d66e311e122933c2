#include "WorkerLauncher.h"

#include "platform/Thread.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <array>
#include <atomic>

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

void NotedEntry(TThread* thread)
{
    StartLog.Note();
    LowerWorkerThreadPriority();
    ThreadEntry.load()(thread);
    EndLog.Note();
}

void Launch(void (*entry)(TThread*), TThread* thread)
{
    ThreadEntry.store(entry);
    Previous.load()(&NotedEntry, thread);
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
