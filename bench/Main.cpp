// The benchmarks run on a worker thread while the main thread runs a Qt event loop with the hand-over
// open, so a Synchronize call goes the way a worker's does in the program.

#include "SummaryReporter.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/threads/UiHandOver.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <thread>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Google Benchmark takes its own flags out of argv; what is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    // The program's own start-up, with no window: the hand-over is open and served as in the program.
    StartupHooks hooks;
    hooks.platform = "offscreen";
    hooks.createForm = NoMainForm;
    hooks.run = [](TApplication& application) {
        std::thread worker([] {
            SummaryReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            UiHandOver::Instance().Post([] { QCoreApplication::quit(); });
        });
        const int exitCode = application.Run();
        worker.join();
        benchmark::Shutdown();
        return exitCode;
    };
    return StartProgram(argc, argv, hooks);
}
