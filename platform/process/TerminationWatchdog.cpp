#include "platform/process/TerminationWatchdog.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {

// A timer whose expiry is a signal, not a thread: nothing has to be started when the signal comes, so a
// thread limit or a lack of memory cannot stop the end. Whichever thread takes the expiry ends the
// process; no thread blocks that signal.
constexpr int ExpirySignal = SIGALRM;
timer_t Timer{};
std::atomic<bool> Prepared{false};
std::atomic<bool> Armed{false};
std::atomic<int> ExitCode{0};
std::atomic<bool> ShellCodes{false};
std::atomic<int> ArmedSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free, "used from a signal handler");

int EndingCode()
{
    const int code = ExitCode.load();
    return code == 0 && ShellCodes.load() ? 128 + ArmedSignal.load() : code;
}

void OnExpiry(int)
{
    // Nothing is flushed: a write to a pipe that nobody reads, or to a hung display, could block.
    _exit(EndingCode());
}

} // namespace

void TerminationWatchdog::Prepare()
{
    if (Prepared.load())
        return;
    struct sigaction action {};
    action.sa_handler = OnExpiry;
    sigemptyset(&action.sa_mask);
    if (sigaction(ExpirySignal, &action, nullptr) != 0)
        return;
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = ExpirySignal;
    if (timer_create(CLOCK_MONOTONIC, &expiry, &Timer) == 0)
        Prepared.store(true);
}

void TerminationWatchdog::Arm(int signal)
{
    if (Armed.exchange(true))
        return;
    ArmedSignal.store(signal);
    if (!Prepared.load())
        _exit(EndingCode()); // no timer to wait on: end at once rather than risk never ending
    itimerspec deadline{};
    deadline.it_value.tv_sec = GraceMilliseconds / 1000;
    deadline.it_value.tv_nsec = (GraceMilliseconds % 1000) * 1'000'000;
    if (timer_settime(Timer, 0, &deadline, nullptr) != 0)
        _exit(EndingCode());
}

void TerminationWatchdog::EndWith(int exitCode)
{
    ExitCode.store(exitCode);
}

void TerminationWatchdog::EndSignalsAsTheShellDoes()
{
    ShellCodes.store(true);
}
