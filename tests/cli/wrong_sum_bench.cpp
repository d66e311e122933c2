// zenthoral-bench with a fault: every TThirdThread is asked to stop before its first step, so
// Thread2Result shows a sum of 0 while the other three boxes show the right one. The program must
// report it and fail.

#include "cli/run/BenchProgram.h"
#include "engine/Workers.h"
#include "platform/threads/Thread.h"

namespace {

void StopThirdThreads(void (*entry)(TThread*), TThread* thread)
{
    if (dynamic_cast<TThirdThread*>(thread))
        thread->Terminate();
    TThread::LaunchSystemThread(entry, thread);
}

} // namespace

int main(int argc, char** argv)
{
    TThread::SetLauncher(&StopThirdThreads);
    return RunBenchProgram(argc, argv);
}
