// zenthoral-bench on a system that refuses one worker thread: the launch counted ZENTHORAL_REFUSE_AT
// (from 1) fails as the system fails it when no thread can be made.

#include "cli/run/BenchProgram.h"
#include "platform/threads/Thread.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace {

std::atomic<int> Launches{0};
int RefuseAt = 0;

void RefusingLaunch(void (*entry)(TThread*), TThread* thread)
{
    if (++Launches == RefuseAt)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "refused");
    TThread::LaunchSystemThread(entry, thread);
}

} // namespace

int main(int argc, char** argv)
{
    const char* at = std::getenv("ZENTHORAL_REFUSE_AT");
    RefuseAt = at ? std::atoi(at) : 0;
    TThread::SetLauncher(&RefusingLaunch);
    return RunBenchProgram(argc, argv);
}
