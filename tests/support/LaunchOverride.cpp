#include "LaunchOverride.h"

#include <mutex>
#include <utility>

namespace {

// TThread takes a plain function as its launcher, so the launch in force lives here.
std::mutex Mutex;
ThreadLaunch Current;

void LaunchThroughCurrent(void (*entry)(TThread*), TThread* thread)
{
    ThreadLaunch launch;
    {
        std::lock_guard lock(Mutex);
        launch = Current;
    }
    launch(entry, thread);
}

} // namespace

LaunchOverride::LaunchOverride(ThreadLaunch launch)
{
    {
        std::lock_guard lock(Mutex);
        outer_ = std::exchange(Current, std::move(launch));
    }
    previous_ = TThread::SetLauncher(&LaunchThroughCurrent);
}

LaunchOverride::~LaunchOverride()
{
    TThread::SetLauncher(previous_);
    std::lock_guard lock(Mutex);
    Current = std::move(outer_);
}
