/*
 * Slips a step in front of each worker's entry function that notes the start time and lowers the
 * thread's priority. Install hands Launch to TThread; NotedEntry then runs in the new thread, and
 * Starts reads what it noted.
 */
#include "WorkerLauncher.h"

#include "platform/Thread.h"
#include "platform/ThreadPriority.h"

#include <array>
#include <algorithm>
#include <atomic>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<void (*)(TThread*)> ThreadEntry{nullptr};

constexpr std::size_t MaxStarts = 256;
std::array<std::atomic<Clock::rep>, MaxStarts> StartTimes{};
std::atomic<std::size_t> StartCount{0};

void NotedEntry(TThread* thread)
{
    // The atomic increment gives each thread its own slot; starts past the last slot are counted
    // but not stored.
    const std::size_t slot = StartCount.fetch_add(1);
    if (slot < MaxStarts)
        StartTimes[slot].store(Clock::now().time_since_epoch().count());
    LowerWorkerThreadPriority();
    ThreadEntry.load()(thread);
}

void Launch(void (*entry)(TThread*), TThread* thread)
{
    // Stored before the launch, because the new thread reads it.
    ThreadEntry.store(entry);
    TThread::LaunchSystemThread(&NotedEntry, thread);
}

} // namespace

namespace WorkerLauncher {

void Install()
{
    TThread::SetLauncher(&Launch);
}

void ResetStarts()
{
    StartCount.store(0);
}

std::vector<Clock::time_point> Starts()
{
    std::vector<Clock::time_point> starts;
    const std::size_t count = std::min(StartCount.load(), MaxStarts);
    for (std::size_t slot = 0; slot < count; ++slot)
        starts.emplace_back(Clock::duration(StartTimes[slot].load()));
    return starts;
}

} // namespace WorkerLauncher
