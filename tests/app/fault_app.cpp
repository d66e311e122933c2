// A small program that fails in one chosen way, so the error reports can be watched from outside:
//   fault_app startup | worker | synchronize | terminate | stuck | busy | handler
// Any message box it shows is answered at once; its title and text go to standard output.

#include "MessageBoxAnswer.h"

#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/threads/Thread.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

class FailingForm : public QWidget {
public:
    FailingForm() { throw std::runtime_error("the window could not be built"); }
};

class FailingThread : public TThread {
protected:
    void Execute() override { throw std::length_error("worker gave up"); }
};

class FailingCallThread : public TThread {
protected:
    void Execute() override
    {
        Synchronize([] { throw std::bad_alloc(); });
    }
};

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? argv[1] : "";
    static const QByteArray modes[] = {"startup", "worker", "synchronize", "terminate", "stuck", "busy", "handler"};
    if (std::find(std::begin(modes), std::end(modes), mode) == std::end(modes)) {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    StartupHooks hooks;
    static QWidget* window = nullptr;
    hooks.createForm = [mode](TApplication& app) {
        AnswerMessageBoxes(&app);
        window = new QWidget;
        if (mode == "startup") {
            FailingForm* form = nullptr;
            app.CreateForm(form);
        }
    };
    hooks.afterForm = [mode](TApplication&) {
        if (mode == "worker") {
            QTimer::singleShot(0, [] { TThread::Create<FailingThread>(); });
        } else if (mode == "synchronize") {
            QTimer::singleShot(0, [] { TThread::Create<FailingCallThread>(); });
        } else if (mode == "terminate") {
            // Not a TThread: nothing catches, and the error ends in std::terminate.
            QTimer::singleShot(0, [] { std::thread([] { throw std::domain_error("escaped a thread of its own"); }).detach(); });
        } else if (mode == "stuck") {
            // The UI thread stops for good in the middle of a handler, as the toolkit can when it gets no
            // memory, and a worker fails meanwhile.
            QTimer::singleShot(0, [] {
                TThread::Create<FailingThread>();
                for (;;)
                    ::pause();
            });
        } else if (mode == "busy") {
            // The UI thread stays in a handler, running, for twice as long as a worker's report waits for a
            // UI thread that does not run at all; a worker fails meanwhile. The box still comes.
            QTimer::singleShot(0, [] {
                TThread::Create<FailingThread>();
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (std::chrono::steady_clock::now() < until) {
                }
            });
        } else if (mode == "handler") {
            // A window stays open, as the main window would; the first handler fails, and the loop must go
            // on to run the second, which ends the program.
            window->show();
            QTimer::singleShot(0, [] { throw std::runtime_error("a handler failed"); });
            QTimer::singleShot(50, [] {
                std::printf("LOOP still running\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    };
    return StartProgram(argc, argv, hooks);
}
