// A burst of quick presses against the real window, as a person clicking a thousand times in a row would
// make: the presses arrive through the event queue from outside the UI thread, so a UI thread short of
// processor time falls behind them, as it would behind the display's clicks. Measured: the event loop's
// lag once the last press has been sent, and how soon a close or SIGTERM then ends the program.
//
//   zenthoral_burst_bench [--presses=N] [--spacing-us=N] [--after-ms=N] [--end=close|sigterm]
//                         [--limit=N] [--nice=N]
//
// --limit sets how many workers may compute at once (0: the program's default, a large number: no
// limit); --nice how far below the UI thread they run. Prints the lag figures, then "END" just before it
// asks for the end and "LOOP ENDED <ms>" once the event loop and the shutdown are over; tools/run-bench
// times the rest, up to the process's exit.

#include "CommandLine.h"
#include "measure/LagProbe.h"
#include "measure/Statistics.h"
#include "platform/Application.h"
#include "platform/BusyThreadLimit.h"
#include "platform/ThreadPriority.h"
#include "ui/Main.h"

#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int presses = 1000;
    int spacingUs = 1000;
    int afterMs = 3000;
    std::string end = "close";
    int limit = 0;
    int nice = DefaultWorkerNiceIncrement;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [arg](const char* name) { return CommandLine::Value(arg, name); };
        if (const char* v = value("--presses="))
            options.presses = std::max(1, std::atoi(v));
        else if (const char* v = value("--spacing-us="))
            options.spacingUs = std::max(0, std::atoi(v));
        else if (const char* v = value("--after-ms="))
            options.afterMs = std::max(1, std::atoi(v));
        else if (const char* v = value("--end="))
            options.end = v;
        else if (const char* v = value("--limit="))
            options.limit = std::atoi(v);
        else if (const char* v = value("--nice="))
            options.nice = std::atoi(v);
        else
            CommandLine::RejectUnknown(argv[0], arg);
    }
    return options;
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
            std::this_thread::sleep_for(std::chrono::microseconds(options.spacingUs));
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
    RunEventsFor(std::chrono::milliseconds(options.afterMs));
    const std::vector<double> lags = probe.Stop();

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::printf("Burst: %d presses sent in %.0f ms, on %d cores, workers at nice +%d, at most %d computing at once\n",
                options.presses, sendingMs, CPU_COUNT(&allowed), options.nice, BusyThreadLimit::Limit());
    std::printf("  event-loop lag in the %d ms after the last press: p50 %.2f  p99 %.2f  max %.2f ms  (%zu samples)"
                "   targets p99 <= 16: %s, max <= 100: %s\n",
                options.afterMs, Statistics::Quantile(lags, 0.5), Statistics::Quantile(lags, 0.99), Statistics::Max(lags),
                lags.size(), Statistics::Verdict(Statistics::Quantile(lags, 0.99), 16).c_str(),
                Statistics::Verdict(Statistics::Max(lags), 100).c_str());
    std::printf("  completion notices by then: %d of %d\n", FinishedCount, 4 * options.presses);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    TApplication::PrepareEnvironment();
    TApplication application(argc, argv);
    application.CreateForm(MainForm);
    SetWorkerNiceIncrement(options.nice);
    BusyThreadLimit::SetLimit(options.limit);

    Clock::time_point endAsked;
    QTimer::singleShot(0, &application, [&] {
        if (!QTest::qWaitForWindowExposed(MainForm)) {
            std::fprintf(stderr, "zenthoral_burst_bench: the window was never shown\n");
            std::exit(1);
        }
        MeasureBurst(options);
        std::printf("END %s\n", options.end.c_str());
        std::fflush(stdout);
        endAsked = Clock::now();
        if (options.end == "sigterm")
            std::raise(SIGTERM);
        else
            MainForm->close();
    });
    const int code = application.Run();
    std::printf("LOOP ENDED %.1f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - endAsked).count());
    std::fflush(stdout);
    return code;
}
