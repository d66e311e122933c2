// A burst of quick presses against the real window, as a person clicking a thousand times in a row would
// make: the presses arrive through the event queue from outside the UI thread, so a UI thread short of
// processor time falls behind them, as it would behind the display's clicks. zenthoral-bench starts it.
//
//   zenthoral-burst-probe --end=close|sigterm [--presses=N] [--limit=N]
//
// --limit sets how many workers may compute at once (0: the program's default; a large number: no limit).
// Prints one line once the 3 s after the last press are over,
//   burst <ms to send the presses> <lag p50> <p99> <max, all ms> <lag samples> <completion notices>
// then "end" just before it closes the window or raises SIGTERM; the caller times the rest, to the exit.

#include "app/Startup.h"
#include "measure/LagProbe.h"
#include "measure/ProgramHarness.h"
#include "measure/Statistics.h"
#include "platform/controls/Application.h"
#include "platform/threads/BusyThreadLimit.h"
#include "ui/Main.h"

#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PressSpacing = std::chrono::milliseconds(1);
constexpr auto AfterTheBurst = std::chrono::milliseconds(3000);

struct Options {
    int presses = 1000;
    int limit = 0;
    bool sigterm = false;
};

// False for an option it does not know.
bool Parse(int argc, char** argv, Options& options)
{
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&arg](std::size_t from) { return std::atoi(arg.c_str() + from); };
        if (arg.rfind("--presses=", 0) == 0)
            options.presses = std::max(1, number(10));
        else if (arg.rfind("--limit=", 0) == 0)
            options.limit = std::max(0, number(8));
        else if (arg == "--end=close" || arg == "--end=sigterm")
            ended = true, options.sigterm = arg == "--end=sigterm";
        else
            return false;
    }
    return ended;
}

void RunEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void MeasureBurst(const Options& options)
{
    std::atomic<bool> allSent{false};
    QPushButton* const button = MainForm->StartButton;
    std::thread presser([&] {
        for (int press = 0; press < options.presses; ++press) {
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            std::this_thread::sleep_for(PressSpacing);
        }
        allSent = true;
    });
    const auto started = Clock::now();
    while (!allSent)
        RunEventsFor(std::chrono::milliseconds(1));
    presser.join();
    const double sendingMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

    LagProbe probe;
    probe.Start();
    RunEventsFor(AfterTheBurst);
    const std::vector<double> lags = probe.Stop();
    std::printf("burst %.3f %.4f %.4f %.4f %zu %d\n", sendingMs, Statistics::Median(lags), Statistics::Quantile(lags, 0.99),
                Statistics::Max(lags), lags.size(), FinishedCount);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --end=close|sigterm [--presses=N] [--limit=N]\n", argv[0]);
        return 2;
    }
    StartupHooks hooks;
    hooks.afterForm = [&options](TApplication& application) {
        BusyThreadLimit::SetLimit(options.limit);
        QTimer::singleShot(0, &application, [&options] {
            if (!ProgramHarness::WaitUntilShown(*MainForm)) {
                std::fprintf(stderr, "zenthoral-burst-probe: the window was never shown\n");
                std::exit(1);
            }
            MeasureBurst(options);
            std::printf("end\n");
            std::fflush(stdout);
            if (options.sigterm)
                std::raise(SIGTERM);
            else
                MainForm->close();
        });
    };
    return StartProgram(argc, argv, hooks);
}
