// A small program in which a worker fails while the program ends, each time at a chosen point:
//   exit_race_app during-loop   the loop is told to end the moment the worker fails, so that the report
//                               meets the loop's end anywhere on its way; the normal exit follows once
//                               the failed worker is asleep
//   exit_race_app at-close      the report has been made and waits for its box when the loop has ended,
//                               before the hand-over is closed
//   exit_race_app after-close   the report begins after the loop has ended and the hand-over is closed,
//                               and is held in the middle of writing to standard error while the
//                               program goes on to its normal exit
// Each mode prints "REACHED <mode>" to standard output once its point has been reached; any message box
// is answered at once, its title and text going to standard output.

#include "MessageBoxAnswer.h"
#include "ProcThreads.h"

#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/threads/Thread.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// The worker waits to be told, then fails; nothing in it catches.
class FailingThread : public TThread {
public:
    static inline std::atomic<pid_t> Id{0};
    static inline std::atomic<bool> Released{false};
    static inline std::atomic<bool> Failed{false};

    static void Release()
    {
        Released = true;
        Released.notify_all();
    }

protected:
    void Execute() override
    {
        Id = gettid();
        Id.notify_all();
        Released.wait(false);
        Failed = true;
        Failed.notify_all();
        throw std::runtime_error("failed as the program ended");
    }
};

pid_t StartFailingThread()
{
    TThread::Create<FailingThread>();
    FailingThread::Id.wait(0);
    return FailingThread::Id;
}

// Asleep in the kernel, wherever that is.
bool IsAsleep(pid_t thread)
{
    const char state = OwnThreadState(thread);
    return state == 'S' || state == 'D';
}

// Blocked in write or writev on standard error: the first fields are the system call and its descriptor.
bool IsWritingToStandardError(pid_t thread)
{
    const QList<QByteArray> call = OwnThreadFile(thread, "syscall").split(' ');
    return call.size() > 1 && (call[0] == "1" || call[0] == "20") && call[1] == "0x2";
}

void WaitUntil(bool (*condition)(pid_t), pid_t thread)
{
    while (!condition(thread))
        std::this_thread::yield();
}

void Reached(const char* mode)
{
    std::printf("REACHED %s\n", mode);
    std::fflush(stdout);
}

// Standard error goes into a pipe that is full, so that the next write to it blocks; once the given
// thread sleeps, the pipe is emptied and what was written after the filling is passed on.
class HeldStandardError {
public:
    HeldStandardError()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            std::abort();
        from_ = pipe[0];
        original_ = ::dup(STDERR_FILENO);
        static const char filler[4096] = {};
        for (ssize_t written; (written = ::write(pipe[1], filler, sizeof filler)) > 0;)
            filled_ += std::size_t(written);
        while (::write(pipe[1], filler, 1) == 1)
            ++filled_;
        ::fcntl(pipe[1], F_SETFL, 0);
        ::fcntl(from_, F_SETFL, 0);
        ::dup2(pipe[1], STDERR_FILENO);
        ::close(pipe[1]);
    }

    void ReleaseOnceAsleep(pid_t thread)
    {
        std::thread([this, thread] {
            WaitUntil(IsAsleep, thread);
            char buffer[4096];
            std::size_t skipped = 0;
            for (ssize_t length; (length = ::read(from_, buffer, sizeof buffer)) > 0;) {
                const std::size_t skip = std::min(filled_ - skipped, std::size_t(length));
                skipped += skip;
                [[maybe_unused]] const ssize_t written = ::write(original_, buffer + skip, std::size_t(length) - skip);
            }
        }).detach();
    }

private:
    int from_ = -1;
    int original_ = -1;
    std::size_t filled_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode != "during-loop" && mode != "at-close" && mode != "after-close") {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    StartupHooks hooks;
    hooks.createForm = NoMainForm;
    hooks.run = [mode](TApplication& app) {
        AnswerMessageBoxes(&app);
        QWidget window;
        window.show();
        const pid_t worker = StartFailingThread();

        if (mode == "during-loop") {
            QTimer::singleShot(0, [] {
                FailingThread::Release();
                FailingThread::Failed.wait(false);
                QCoreApplication::quit();
                Reached("during-loop");
            });
        } else if (mode == "at-close") {
            // The loop has ended here, and nothing more is taken from it before the hand-over closes.
            QObject::connect(&app, &QCoreApplication::aboutToQuit, [worker] {
                FailingThread::Release();
                FailingThread::Failed.wait(false);
                WaitUntil(IsAsleep, worker); // asleep for good: the report waits for its box
                Reached("at-close");
            });
            QTimer::singleShot(0, &QCoreApplication::quit);
        } else {
            QTimer::singleShot(0, &QCoreApplication::quit);
        }
        const int exitCode = app.Run();

        if (mode == "during-loop") {
            // A worker asleep after its failure has made its report, or waits for a box that never comes.
            FailingThread::Failed.wait(false);
            WaitUntil(IsAsleep, worker);
        } else if (mode == "after-close") {
            static HeldStandardError held;
            FailingThread::Release();
            WaitUntil(IsWritingToStandardError, worker);
            Reached("after-close");
            held.ReleaseOnceAsleep(getpid()); // the UI thread asleep, if the normal exit waits for the report
        }
        return exitCode;
    };
    return StartProgram(argc, argv, hooks);
}
