#include "BenchProgram.h"

#include "measure/Machine.h"
#include "Measurements.h"
#include "Options.h"
#include "Progress.h"
#include "RunErrors.h"
#include "measure/ExpectedSum.h"
#include "measure/ProgramHarness.h"
#include "platform/Application.h"
#include "platform/BusyThreadLimit.h"
#include "ui/Main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* FormatFlag(ReportFormat format)
{
    return format == ReportFormat::Csv ? "csv" : format == ReportFormat::Table ? "console" : "json";
}

// Google Benchmark takes its settings as flags; it gets them from the options, and nothing else of
// the command line. Each repetition is one measurement: with no minimum time the first iteration is
// the only one, and unlike a fixed iteration count this leaves the benchmarks' names as they are.
void InitializeBenchmark(const Options& options, const char* programName)
{
    // Kept for the whole run: the library holds on to the program's name.
    static std::vector<std::string> flags;
    flags = {programName, "--benchmark_min_time=0", "--benchmark_repetitions=" + std::to_string(options.repeats)};
    if (!options.out.empty()) {
        flags.push_back("--benchmark_out=" + options.out);
        flags.push_back(std::string("--benchmark_out_format=") + FormatFlag(options.outFormat));
    }
    static std::vector<char*> argv;
    for (std::string& flag : flags)
        argv.push_back(flag.data());
    argv.push_back(nullptr);
    int argc = int(flags.size());
    benchmark::Initialize(&argc, argv.data());
}

void AddMachineToContext(const Machine& machine, const Options& options)
{
    benchmark::AddCustomContext("zenthoral_version", machine.version);
    benchmark::AddCustomContext("cores_allowed", std::to_string(machine.coresAllowed));
    benchmark::AddCustomContext("cores_online", std::to_string(machine.coresOnline));
    benchmark::AddCustomContext("cpus", machine.cpus);
    benchmark::AddCustomContext("cpu_model", machine.cpuModel);
    benchmark::AddCustomContext("kernel", machine.kernel);
    benchmark::AddCustomContext("repeats", std::to_string(options.repeats));
    benchmark::AddCustomContext("expected_sum", std::to_string(ExpectedSum));
}

} // namespace

int RunBenchProgram(int argc, char** argv)
{
    Options options;
    if (const auto exitCode = ParseCommandLine(argc, argv, options))
        return *exitCode;

    // Before any thread starts, the toolkit's included, so that every thread inherits the cores.
    if (options.cpus && sched_setaffinity(0, sizeof *options.cpus, &*options.cpus) != 0) {
        std::fprintf(stderr, "zenthoral-bench: cannot run on the cores asked for: %s\n", std::strerror(errno));
        return 2;
    }
    // The benchmark tool never shows a window, whatever display the session has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Over SSH or in CI there is often no runtime directory, and the toolkit would warn of it on
    // standard error; a private one lasts as long as the run.
    QTemporaryDir runtimeDirectory;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDirectory.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory.path()));

    const Machine machine = Machine::Describe();
    InitializeBenchmark(options, argc > 0 ? argv[0] : "zenthoral-bench");
    AddMachineToContext(machine, options);

    // The toolkit reads no option of ours.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    TApplication::PrepareEnvironment();
    TApplication application(toolkitArgc, toolkitArgv);
    application.CreateForm(MainForm);
    // The processors the workers may share were counted before the process was pinned.
    BusyThreadLimit::SetLimit(0);

    RunErrors errors;
    QTimer::singleShot(0, &application, [&] {
        if (!QTest::qWaitForWindowExposed(MainForm)) {
            errors.Add("the main window was never shown offscreen");
            QCoreApplication::quit();
            return;
        }
        ProgramHarness harness(*MainForm, ExpectedSum);
        // The first press pays for pages and caches that no later one does.
        harness.Press();

        Progress progress(options.progress);
        progress.Plan(RegisterMeasurements(options, machine, harness, progress, errors));
        const auto display = MakeReporter(options.format, machine);
        const auto file = options.out.empty() ? nullptr : MakeReporter(options.outFormat, machine);
        benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
        QCoreApplication::quit();
    });
    const int loopExit = application.Run();
    benchmark::Shutdown();
    for (const std::string& error : errors.All())
        std::fprintf(stderr, "zenthoral-bench: %s\n", error.c_str());
    return loopExit != 0 ? loopExit : errors.Empty() ? 0 : 1;
}
