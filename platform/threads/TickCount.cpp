#include "platform/threads/TickCount.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<TickSource> CurrentSource{&MillisecondsSinceBoot};
}

std::uint64_t MillisecondsSinceBoot()
{
    // CLOCK_BOOTTIME counts from boot, goes on counting while the system is suspended, and never
    // jumps with the wall clock.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1'000'000u;
}

std::uint32_t GetTickCount()
{
    return static_cast<std::uint32_t>(CurrentSource.load(std::memory_order_relaxed)());
}

TickSource SetTickSource(TickSource source)
{
    return CurrentSource.exchange(source ? source : &MillisecondsSinceBoot);
}
