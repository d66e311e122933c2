#include "platform/threads/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

std::atomic<int> WorkerNiceIncrement{DefaultWorkerNiceIncrement};

// A new thread starts at its creator's priority, and the scheduler often gives it the core of the
// thread that made it, the UI thread. Lowering its priority alone left it on that core for
// milliseconds more (up to 7.7 ms seen on two cores), so a thread just lowered owes that core back.
thread_local bool OwesItsCreatorTheCore = false;
std::atomic<WorkerSliceRequest> SliceRequest{&RequestSliceFromSystem};

// The kernel's struct sched_attr as first published, which every kernel with the call takes; the C
// library of the build may not declare it.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime; // for a normal thread: its slice, in nanoseconds
    std::uint64_t deadline;
    std::uint64_t period;
};

} // namespace

int SetWorkerNiceIncrement(int increment)
{
    return WorkerNiceIncrement.exchange(increment);
}

WorkerSliceRequest SetWorkerSliceRequest(WorkerSliceRequest request)
{
    return SliceRequest.exchange(request ? request : &RequestSliceFromSystem);
}

int RequestSliceFromSystem([[maybe_unused]] int nice, [[maybe_unused]] std::chrono::nanoseconds slice)
{
#if defined(__linux__) && defined(SYS_sched_setattr)
    SchedulingAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = static_cast<std::uint64_t>(slice.count());
    return static_cast<int>(::syscall(SYS_sched_setattr, 0, &attributes, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

namespace {

#if defined(__linux__)
// The workers' nice value: the UI thread's plus the increment, clamped to the weakest; none where the
// workers are not lowered or the UI thread's value cannot be read.
std::optional<int> WorkersNice()
{
    const int increment = WorkerNiceIncrement.load();
    if (increment <= 0)
        return std::nullopt;
    // The main thread's id is the process id; its nice value is the UI thread's. -1 is a valid value,
    // so only errno tells a failure.
    errno = 0;
    const int uiNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno != 0)
        return std::nullopt;
    return std::min(uiNice + increment, 19);
}
#endif

// Gives the calling thread the workers' nice value and slice; true when it had another nice value before.
bool TakeWorkersPriority()
{
#if defined(__linux__)
    const std::optional<int> workersNice = WorkersNice();
    if (!workersNice)
        return false;
    const int workerNice = *workersNice;
    errno = 0;
    const int ownNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    const bool loweredAlready = errno == 0 && ownNice == workerNice;
    // A refusal leaves the thread as it was; nothing depends on its priority.
    if (SliceRequest.load()(workerNice, WorkerSlice) != 0
        && ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), workerNice) != 0)
        return false;
    return !loweredAlready;
#else
    return false;
#endif
}

} // namespace

bool WorkersAreLowered()
{
    return WorkerNiceIncrement.load() > 0;
}

void LowerWorkerThreadPriority()
{
    if (TakeWorkersPriority())
        OwesItsCreatorTheCore = true;
}

void MatchWorkerNice()
{
#if defined(__linux__)
    // A refusal leaves the thread as it was; nothing depends on its priority.
    if (const std::optional<int> workersNice = WorkersNice())
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), *workersNice);
#endif
}

void GiveTheCoreBackToComputeLowered()
{
#if defined(__linux__)
    if (!OwesItsCreatorTheCore)
        return;
    OwesItsCreatorTheCore = false;
    ::sched_yield();
#endif
}

void ForgetTheCoreOwed()
{
    OwesItsCreatorTheCore = false;
}
