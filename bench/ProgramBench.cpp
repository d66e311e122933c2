// The whole program under measurement: the real main window, its real press and its real workers,
// driven from inside the event loop. Prints, as medians and quartiles over repeated runs, the overhead
// of a press over the bare loop, how four workers scale against one, and how late the event loop
// answers while workers run.
//
//   zenthoral_program_bench [--nice=N] [--limit=N] [--runs=N] [--lag-runs=N] [--only=overhead|lag]
//
// --nice sets how far below the UI thread the workers run (0: at its priority); --limit how many
// workers may compute at once (0: the program's default). Pin the process with
// taskset to measure on fewer cores; the cores the process may use are printed.

#include "CommandLine.h"
#include "IdleThread.h"
#include "engine/BenchmarkSum.h"
#include "measure/ExpectedSum.h"
#include "measure/LagProbe.h"
#include "measure/ProgramHarness.h"
#include "measure/Statistics.h"
#include "platform/Application.h"
#include "platform/BusyThreadLimit.h"
#include "platform/FloatingPointMode.h"
#include "platform/ThreadPriority.h"
#include "ui/Main.h"

#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Statistics::MedianAndSpread;
using Statistics::Verdict;

struct Options {
    int nice = DefaultWorkerNiceIncrement;
    int limit = 0;
    int runs = 15;
    int lagRuns = 3;
    std::string only; // empty: everything
};

bool Wanted(const Options& options, const char* part)
{
    return options.only.empty() || options.only == part;
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [arg](const char* name) { return CommandLine::Value(arg, name); };
        if (const char* v = value("--nice="))
            options.nice = std::atoi(v);
        else if (const char* v = value("--limit="))
            options.limit = std::atoi(v);
        else if (const char* v = value("--runs="))
            options.runs = std::max(1, std::atoi(v));
        else if (const char* v = value("--lag-runs="))
            options.lagRuns = std::max(1, std::atoi(v));
        else if (const char* v = value("--only="))
            options.only = v;
        else
            CommandLine::RejectUnknown(argv[0], arg);
    }
    return options;
}

// One worker's loop on a thread of its own set up as a worker's is, nothing else: seconds.
double LoopAlone()
{
    double seconds = 0;
    std::thread([&seconds] {
        SetWorkerThreadFloatingPointMode();
        LowerWorkerThreadPriority();
        TIdleThread flag;
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t sum = BenchmarkSum::Compute([&flag] { return flag.Terminated(); });
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (sum != ExpectedSum)
            std::abort();
    }).join();
    return seconds;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

void PrintHeader(const Options& options)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::printf("\n== Whole program: workers at nice +%d from the UI thread, at most %d computing at once; "
                "%d of %u cores allowed; load average %s ==\n",
                options.nice, BusyThreadLimit::Limit(), CPU_COUNT(&allowed), std::thread::hardware_concurrency(),
                LoadAverage().c_str());
}

std::vector<double> Scaled(const std::vector<double>& values, double factor)
{
    std::vector<double> scaled;
    for (double v : values)
        scaled.push_back(v * factor);
    return scaled;
}

void MeasureRuns(ProgramHarness& harness, const Options& options, int cores)
{
    std::vector<double> loop, procTime, ticks, overhead, ticksOverhead, lone, first, last, firstRatio, lastRatio,
        notice, click, firstStart, lastStart;
    // Warm-up: the first press pays for pages and caches no later one does.
    harness.Press();
    for (int run = 0; run < options.runs; ++run) {
        // The three measurements in turn, in a rotating order, so that a slow spell of a shared machine
        // does not land on one of them alone.
        double loopTime = 0;
        ProgramHarness::Times single, press;
        const std::function<void()> steps[] = {
            [&] { loopTime = LoopAlone(); },
            [&] { single = harness.LoneWorker(); },
            [&] { press = harness.Press(); },
        };
        for (int step = 0; step < 3; ++step)
            steps[(run + step) % 3]();
        loop.push_back(loopTime);
        procTime.push_back(press.procTime);
        ticks.push_back(press.elapsedTicks / 1000.0);
        overhead.push_back(press.procTime - loopTime);
        ticksOverhead.push_back(press.elapsedTicks / 1000.0 - loopTime);
        lone.push_back(single.results[0]);
        first.push_back(press.first);
        last.push_back(press.last);
        firstRatio.push_back(press.first / single.results[0]);
        lastRatio.push_back(press.last / single.results[0]);
        notice.push_back(press.procTime - press.first);
        click.push_back(press.click);
        firstStart.push_back(press.firstStart);
        lastStart.push_back(press.lastStart);
    }
    const double ms = 1000;
    std::printf("Overhead (median [quartiles], paired per run)\n");
    std::printf("  loop alone                      %s ms\n", MedianAndSpread(Scaled(loop, ms), "%.1f").c_str());
    std::printf("  ProcTime, press to 1st notice   %s ms\n", MedianAndSpread(Scaled(procTime, ms), "%.1f").c_str());
    std::printf("  ProcTime as shown               %s ms\n", MedianAndSpread(Scaled(ticks, ms), "%.0f").c_str());
    const double overheadMs = Statistics::Median(overhead) * ms;
    std::printf("  ProcTime - loop                 %s ms   target <= 2 ms: %s\n",
                MedianAndSpread(Scaled(overhead, ms), "%+.2f").c_str(), Verdict(overheadMs, 2).c_str());
    std::printf("  shown ProcTime - loop           %s ms   target <= 2 ms: %s\n",
                MedianAndSpread(Scaled(ticksOverhead, ms), "%+.2f").c_str(),
                Verdict(Statistics::Median(ticksOverhead) * ms, 2).c_str());
    std::printf("  where it goes: the press itself %s ms; first worker running after %s ms, last after %s ms;\n"
                "                 first result written to its notice run %s ms\n",
                MedianAndSpread(Scaled(click, ms), "%.3f").c_str(), MedianAndSpread(Scaled(firstStart, ms), "%.3f").c_str(),
                MedianAndSpread(Scaled(lastStart, ms), "%.3f").c_str(),
                MedianAndSpread(Scaled(notice, ms), "%.3f").c_str());
    std::printf("Scaling (one press of four workers against one worker alone, result written)\n");
    std::printf("  lone worker                     %s ms\n", MedianAndSpread(Scaled(lone, ms), "%.1f").c_str());
    std::printf("  first of four                   %s ms\n", MedianAndSpread(Scaled(first, ms), "%.1f").c_str());
    std::printf("  last of four                    %s ms\n", MedianAndSpread(Scaled(last, ms), "%.1f").c_str());
    if (cores >= 4) {
        std::printf("  first / lone                    %s x   target <= 1.10 x with >= 4 free cores: %s\n",
                    MedianAndSpread(firstRatio, "%.3f").c_str(), Verdict(Statistics::Median(firstRatio), 1.10).c_str());
        std::printf("  last / lone                     %s x   target <= 1.25 x with >= 4 free cores: %s\n",
                    MedianAndSpread(lastRatio, "%.3f").c_str(), Verdict(Statistics::Median(lastRatio), 1.25).c_str());
    } else {
        // Four loops on fewer cores than workers: the last can at best finish when the cores have done all four.
        std::printf("  first / lone                    %s x\n", MedianAndSpread(firstRatio, "%.3f").c_str());
        std::printf("  last / lone                     %s x   ideal on %d cores: %.2f x\n",
                    MedianAndSpread(lastRatio, "%.3f").c_str(), cores, 4.0 / cores);
    }
}

// A lone worker at the chosen priority against one at the UI thread's, in turn: with a free core the
// priority must not cost the workers their speed.
void MeasureThroughput(ProgramHarness& harness, const Options& options)
{
    if (options.nice <= 0)
        return;
    std::vector<double> ratio;
    for (int run = 0; run < options.runs; ++run) {
        double seconds[2] = {0, 0};
        for (int step = 0; step < 2; ++step) {
            const int which = (run + step) % 2;
            SetWorkerNiceIncrement(which ? options.nice : 0);
            seconds[which] = harness.LoneWorker().results[0];
        }
        ratio.push_back(seconds[1] / seconds[0]);
    }
    SetWorkerNiceIncrement(options.nice);
    std::printf("Throughput: lone worker at nice +%d / at +0  %s x   target <= 1.05 x when nothing else runs: %s\n",
                options.nice, MedianAndSpread(ratio, "%.3f").c_str(), Verdict(Statistics::Median(ratio), 1.05).c_str());
}

struct LagFigures {
    std::vector<double> p50, p99, max, samples;
};

void AddLags(LagFigures& figures, const std::vector<double>& lags)
{
    figures.p50.push_back(Statistics::Quantile(lags, 0.50));
    figures.p99.push_back(Statistics::Quantile(lags, 0.99));
    figures.max.push_back(Statistics::Max(lags));
    figures.samples.push_back(double(lags.size()));
}

void PrintLags(const char* name, const LagFigures& figures, double p99Limit, double maxLimit)
{
    auto range = [](const std::vector<double>& values) {
        char text[96];
        std::snprintf(text, sizeof text, "%6.2f [%.2f .. %.2f]", Statistics::Median(values),
                      Statistics::Quantile(values, 0), Statistics::Quantile(values, 1));
        return std::string(text);
    };
    std::printf("  %-22s p50 %s  p99 %s  max %s ms  (%.0f samples a run)", name, range(figures.p50).c_str(),
                range(figures.p99).c_str(), range(figures.max).c_str(), Statistics::Median(figures.samples));
    if (p99Limit > 0)
        std::printf("  p99 <= %.0f: %s", p99Limit, Verdict(Statistics::Median(figures.p99), p99Limit).c_str());
    if (maxLimit > 0)
        std::printf(", max <= %.0f: %s", maxLimit, Verdict(Statistics::Median(figures.max), maxLimit).c_str());
    std::printf("\n");
}

void MeasureLag(ProgramHarness& harness, const Options& options, int cores)
{
    LagFigures idle, onePress, manyPresses;
    LagProbe probe;
    for (int run = 0; run < options.lagRuns; ++run) {
        probe.Start();
        harness.Idle(std::chrono::milliseconds(1000));
        AddLags(idle, probe.Stop());

        probe.Start();
        harness.Press();
        AddLags(onePress, probe.Stop());

        probe.Start();
        harness.PressRepeatedly(25, std::chrono::milliseconds(10));
        AddLags(manyPresses, probe.Stop());
    }
    std::printf("Responsiveness: event-loop lag of a posted event (median [min .. max] of %d runs)\n", options.lagRuns);
    PrintLags("idle", idle, 0, 0);
    PrintLags("1 press, 4 workers", onePress, 5, 0);
    // The 16/50 ms targets are set for two cores; elsewhere the figures are only reported.
    const bool twoCores = cores == 2;
    PrintLags("25 presses, 100 work.", manyPresses, twoCores ? 16 : 0, twoCores ? 50 : 0);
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

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const int cores = CPU_COUNT(&allowed);

    QTimer::singleShot(0, &application, [&] {
        if (!QTest::qWaitForWindowExposed(MainForm)) {
            std::fprintf(stderr, "zenthoral_program_bench: the window was never shown\n");
            std::exit(1);
        }
        ProgramHarness harness(*MainForm, ExpectedSum);
        PrintHeader(options);
        if (Wanted(options, "overhead")) {
            MeasureRuns(harness, options, cores);
            MeasureThroughput(harness, options);
        }
        if (Wanted(options, "lag"))
            MeasureLag(harness, options, cores);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return application.Run();
}
