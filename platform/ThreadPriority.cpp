#include "ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
std::atomic<int> WorkerNiceIncrement{DefaultWorkerNiceIncrement};
}

int SetWorkerNiceIncrement(int increment)
{
    return WorkerNiceIncrement.exchange(increment);
}

void LowerWorkerThreadPriority()
{
#if defined(__linux__)
    const int increment = WorkerNiceIncrement.load();
    if (increment <= 0)
        return;
    // The main thread's id is the process id; its nice value is the UI thread's. -1 is a valid value,
    // so only errno tells a failure.
    errno = 0;
    const int uiNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno != 0)
        return;
    const int workerNice = std::min(uiNice + increment, 19);
    // A refusal leaves the thread as it was; nothing depends on its priority.
    [[maybe_unused]] const int refused = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), workerNice);
#endif
}
