#include "platform/process/TerminationSignals.h"

#include "platform/process/TerminationWatchdog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
std::atomic<bool> Installed{false};
std::atomic<int> FirstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnTerminationSignal(int signal)
{
    const int savedErrno = errno; // the signal may land on any thread, in the middle of anything
    int none = 0;
    FirstSignal.compare_exchange_strong(none, signal);
    TerminationSignals::Detail::Received.store(true);
    TerminationWatchdog::Arm(signal); // the event loop may never come to read the byte
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1); // never blocks
    errno = savedErrno;
}

} // namespace

std::atomic<bool> TerminationSignals::Detail::Received{false};

void TerminationSignals::Install()
{
    if (Installed.exchange(true))
        return;
    // Without the descriptor (too few allowed) nothing wakes the event loop: the watchdog alone ends
    // the program then.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        SignalPipe[0] = SignalPipe[1] = -1;
    TerminationWatchdog::Prepare();
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int TerminationSignals::ReadDescriptor()
{
    return SignalPipe[0];
}


int TerminationSignals::First()
{
    return FirstSignal.load();
}

void TerminationSignals::Acknowledge()
{
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(SignalPipe[0], &byte, 1);
}
