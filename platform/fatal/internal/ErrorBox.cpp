#include "platform/fatal/internal/ErrorBox.h"

#include "platform/fatal/internal/ErrorDescription.h"
#include "platform/fatal/internal/ReportExit.h"
#include "platform/fatal/internal/UnhandledErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

// The UI thread's part. A worker asks for the box by writing one byte, which needs no memory, where a
// posted event would.
std::atomic<pid_t> UiThread{0};
std::atomic<bool> BoxesServed{false};
int BoxRequest[2] = {-1, -1};
sem_t BoxTaken; // posted when the UI thread takes up a worker's report
int UiThreadRunTime = -1; // the UI thread's schedstat, opened while memory can be had
QSocketNotifier* BoxRequests = nullptr; // UI thread only

// For the thread that builds the box: the crash handler runs even when that thread's own stack ran out.
void GiveCrashHandlerAStack()
{
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
}

// In the thread that ends the process, the UI thread. The box is left out when the toolkit cannot show
// it, or cannot find the memory.
void ShowBox()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    GiveCrashHandlerAStack();
    try {
        const StoredReport report = TheStoredReport();
        const QString text = UnhandledErrorText({QString::fromUtf8(report.kind), QString::fromUtf8(report.message)},
                                                QString::fromUtf8(report.module), report.address);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
    }
}

// In the UI thread, for a report another thread has begun.
[[noreturn]] void ShowReportBoxAndExit()
{
    TakeOverTheEnd();
    ::sem_post(&BoxTaken);
    WaitUntilReportWritten();
    ShowBox();
    std::_Exit(1);
}

// Nanoseconds the UI thread has spent running; 0 when that cannot be read.
std::uint64_t UiThreadTimeRun()
{
    char text[64];
    const ssize_t length = ::pread(UiThreadRunTime, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return std::strtoull(text, nullptr, 10);
}

// Whether the UI thread takes up the box a worker asked for. It may be slow to, with every processor
// busy with workers; but one that has not run at all for a while, with the request there to wake it,
// has stopped for good (the toolkit can hang when it gets no memory) and will never show the box.
bool UiThreadTakesUpTheBox()
{
    constexpr time_t patience = 5; // seconds; a thread with a wake-up due runs well within that, even
        // with thousands of workers on every processor
    for (std::uint64_t ran = UiThreadTimeRun();;) {
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += patience;
        int waited;
        while ((waited = ::sem_clockwait(&BoxTaken, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
        if (waited == 0)
            return true;
        const std::uint64_t now = UiThreadTimeRun();
        if (now == ran)
            return false;
        ran = now;
    }
}

} // namespace

void EndWithTheErrorBox()
{
    if (gettid() == UiThread.load()) {
        ShowBox();
        std::_Exit(1);
    }
    const char request = 1;
    if (BoxesServed.load() && ::write(BoxRequest[1], &request, 1) == 1 && UiThreadTakesUpTheBox())
        WaitForever(); // the UI thread shows the box and ends the process
    std::_Exit(1); // no UI thread to show it: standard error is all there is
}

void ServeUnhandledErrorBoxes()
{
    if (BoxRequests || !QCoreApplication::instance())
        return;
    if (BoxRequest[0] < 0 && ::pipe2(BoxRequest, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ::sem_init(&BoxTaken, 0, 0);
    UiThreadRunTime = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    UiThread.store(gettid());
    BoxRequests = new QSocketNotifier(BoxRequest[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(BoxRequests, &QSocketNotifier::activated, [] {
        BoxRequests->setEnabled(false); // the request stays unread: the box's own loop must not see it again
        ShowReportBoxAndExit();
    });
    BoxesServed.store(true);
}

void EndUnhandledErrorBoxes()
{
    if (!BoxesServed.exchange(false))
        return;
    delete std::exchange(BoxRequests, nullptr);
    // A reporter that found the boxes still served has asked, or will ask, for a box nobody would show now.
    if (ReportUnderWay())
        ShowReportBoxAndExit();
}
