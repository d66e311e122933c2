#include "platform/fatal/internal/ReportExit.h"

#include "platform/process/TerminationWatchdog.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// The one report of the process. Only the thread that won the report writes it; the UI thread reads it
// for the box once ReportState says it is written.
enum ReportStage : int { NoReport, Writing, Written, NormalEnd };
std::atomic<int> ReportState{NoReport};
std::atomic<pid_t> EndingThread{0}; // the thread that ends the process: the reporter, the box's, or main's

[[noreturn]] void ExitOnCrash(int)
{
    ::_exit(1);
}

// Runs at the program's normal exit. From here a report that begins waits until the process has ended;
// one that began before decides the exit code.
void EndNormally()
{
    int state = NoReport;
    if (ReportState.compare_exchange_strong(state, NormalEnd)) {
        EndingThread.store(gettid());
        return;
    }
    if (state == NormalEnd)
        return;
    for (; state == Writing; state = ReportState.load())
        ReportState.wait(Writing);
    std::_Exit(1);
}

} // namespace

void ClaimReport()
{
    const pid_t self = gettid();
    int state = NoReport;
    if (!ReportState.compare_exchange_strong(state, Writing)) {
        if (EndingThread.load() != self)
            WaitForever(); // another thread is ending the process
        if (state != NormalEnd)
            std::_Exit(1); // this thread failed while ending the process for a report, most likely in its box
        ReportState.store(Writing); // the normal exit failed: this is the report
    }
    EndingThread.store(self);
    TerminationWatchdog::EndWith(1); // a log-off's signal from now on may not turn the error into a normal end
}

void MarkReportWritten()
{
    ReportState.store(Written);
    ReportState.notify_all();
}

void WaitUntilReportWritten()
{
    for (int state = ReportState.load(); state == Writing; state = ReportState.load())
        ReportState.wait(Writing);
}

bool ReportUnderWay()
{
    const int state = ReportState.load();
    return state == Writing || state == Written;
}

void TakeOverTheEnd()
{
    EndingThread.store(gettid());
}

// The toolkit does not survive every allocation it cannot make, and the box is built when memory is
// out; standard error has the report by then.
void EndWithCodeOneOnCrash()
{
    struct sigaction action {};
    action.sa_handler = ExitOnCrash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &action, nullptr);
}

void MakeNormalExitGiveWayToReports()
{
    std::atexit(EndNormally);
}

void WaitForever()
{
    for (;;)
        ::pause();
}
