// zenthoral-bench that signals itself at a chosen moment: just before it starts its Nth worker thread
// (ZENTHORAL_SIGNAL_AT, counted from 1), it sends itself ZENTHORAL_SIGNAL (INT or TERM) and writes
// "SIGNALLED <monotonic ns>" to standard error. A worker asked for after that is a fault: it writes
// "STARTED AFTER THE SIGNAL" to standard error.

#include "cli/run/BenchProgram.h"
#include "platform/threads/Thread.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<int> Launches{0};
int SignalAt = 0;
int Signal = SIGINT;
std::atomic<bool> Signalled{false};

void SignallingLaunch(void (*entry)(TThread*), TThread* thread)
{
    if (Signalled.load())
        std::fputs("STARTED AFTER THE SIGNAL\n", stderr);
    if (++Launches == SignalAt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "SIGNALLED %lld\n", (long long)now.tv_sec * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stderr);
        Signalled.store(true);
        // Taken on this thread before raise returns; this worker was asked for before it.
        std::raise(Signal);
    }
    TThread::LaunchSystemThread(entry, thread);
}

} // namespace

int main(int argc, char** argv)
{
    const char* at = std::getenv("ZENTHORAL_SIGNAL_AT");
    const char* signal = std::getenv("ZENTHORAL_SIGNAL");
    SignalAt = at ? std::atoi(at) : 0;
    Signal = signal && std::strcmp(signal, "TERM") == 0 ? SIGTERM : SIGINT;
    TThread::SetLauncher(&SignallingLaunch);
    return RunBenchProgram(argc, argv);
}
