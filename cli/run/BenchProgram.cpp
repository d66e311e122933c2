#include "BenchProgram.h"

#include "measure/Machine.h"
#include "cli/sections/Measurements.h"
#include "cli/report/ReportNames.h"
#include "cli/run/Options.h"
#include "cli/run/Progress.h"
#include "cli/run/RunErrors.h"
#include "cli/run/StrictJsonReporter.h"
#include "cli/compare/SavedResults.h"
#include "cli/run/SystemContext.h"
#include "cli/writers/Outputs.h"
#include "cli/writers/ReportRender.h"
#include "measure/ExpectedSum.h"
#include "measure/ProgramHarness.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/process/TerminationSignals.h"
#include "platform/process/TerminationWatchdog.h"
#include "ui/Main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Google Benchmark takes its settings as flags; it gets them from the options, and nothing else of
// the command line. Each repetition is one measurement: with no minimum time the first iteration is
// the only one, and unlike a fixed iteration count this leaves the benchmarks' names as they are.
void InitializeBenchmark(const Options& options, const char* programName)
{
    // Kept for the whole run: the library holds on to the program's name.
    static std::vector<std::string> flags;
    flags = {programName, "--benchmark_min_time=0", "--benchmark_repetitions=" + std::to_string(options.repeats)};
    static std::vector<char*> argv;
    for (std::string& flag : flags)
        argv.push_back(flag.data());
    argv.push_back(nullptr);
    int argc = int(flags.size());
    benchmark::Initialize(&argc, argv.data());
}

void AddMachineToContext(const Machine& machine, const Options& options)
{
    namespace Key = ReportNames::ContextKey;
    benchmark::AddCustomContext(Key::Version, machine.version);
    benchmark::AddCustomContext(Key::CoresAllowed, std::to_string(machine.coresAllowed));
    benchmark::AddCustomContext(Key::CoresOnline, std::to_string(machine.coresOnline));
    benchmark::AddCustomContext(Key::Cpus, machine.cpus);
    benchmark::AddCustomContext(Key::CpuModel, machine.cpuModel);
    benchmark::AddCustomContext(Key::Kernel, machine.kernel);
    benchmark::AddCustomContext(Key::Repeats, std::to_string(options.repeats));
    benchmark::AddCustomContext(Key::ExpectedSum, std::to_string(ExpectedSum));
}

} // namespace

int RunBenchProgram(int argc, char** argv)
{
    // Should a run not end in time after a signal, it still ends with the code a script expects.
    TerminationWatchdog::EndSignalsAsTheShellDoes();
    Options options;
    if (const auto exitCode = ParseCommandLine(argc, argv, options))
        return *exitCode;
    // The outputs first: where standard output is closed, the save's file would otherwise be given its
    // descriptor, and the report meant for standard output would go into the save.
    if (const auto closed = Outputs::CheckStandardOutput()) {
        std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*closed));
        return 1;
    }
    Outputs outputs;
    if (const auto failed = options.out.empty() ? std::nullopt : outputs.OpenFile(QString::fromStdString(options.out))) {
        std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*failed));
        return 2;
    }
    PendingSave save;
    if (const auto failed = options.save ? save.Begin() : std::nullopt) {
        std::fprintf(stderr, "zenthoral-bench: %s\n", failed->c_str());
        return 2;
    }

    // Before any thread starts, the toolkit's included, so that every thread inherits the cores.
    if (options.cpus && sched_setaffinity(0, sizeof *options.cpus, &*options.cpus) != 0) {
        std::fprintf(stderr, "zenthoral-bench: cannot run on the cores asked for: %s\n", std::strerror(errno));
        return 2;
    }
    // Over SSH or in CI there is often no runtime directory, and the toolkit would warn of it on
    // standard error; a private one lasts as long as the run.
    QTemporaryDir runtimeDirectory;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDirectory.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory.path()));

    const Machine machine = Machine::Describe();
    InitializeBenchmark(options, argc > 0 ? argv[0] : "zenthoral-bench");
    AddMachineToContext(machine, options);
    AddSystemToContext();

    // The report is held in memory until the run is over: a run cut short by a signal writes none, never
    // half of one or figures it did not finish. Its JSON is the one source of every output.
    std::ostringstream json;
    RunErrors errors;
    StrictJsonReporter reporter(errors);
    reporter.SetOutputStream(&json);
    reporter.SetErrorStream(&std::cerr);
    QByteArray shown;
    QByteArray filed;
    StartupHooks hooks;
    // The benchmark tool never shows a window, whatever display the session has.
    hooks.platform = "offscreen";
    hooks.afterForm = [&](TApplication& application) {
        QTimer::singleShot(0, &application, [&] {
            if (!ProgramHarness::WaitUntilShown(*MainForm)) {
                if (!TerminationSignals::Pending())
                    errors.Add("the main window was never shown offscreen", ErrorKind::Program);
                QCoreApplication::quit();
                return;
            }
            // Said on standard error as any failure of the run: the toolkit would show it in a box, which
            // offscreen no one can close.
            try {
                ProgramHarness harness(*MainForm, ExpectedSum);
                // The first press pays for pages and caches that no later one does.
                harness.Press();

                // Gone from the terminal before the report is written there.
                Progress progress(options.progress);
                progress.Plan(RegisterMeasurements(options, machine, harness, progress, errors));
                benchmark::RunSpecifiedBenchmarks(&reporter);
                if (!TerminationSignals::Pending()) {
                    progress.Finish();
                    // Rendered while the application that draws the page's charts still runs.
                    QString error;
                    const QByteArray measured = QByteArray::fromStdString(json.str());
                    const auto render = [&](ReportFormat format, QByteArray& into) {
                        if (const auto text = error.isEmpty() ? RenderReport(measured, format, &error) : std::nullopt)
                            into = *text;
                    };
                    render(options.format, shown);
                    if (outputs.HasFile())
                        render(options.outFormat, filed);
                    if (!error.isEmpty()) {
                        errors.Add("cannot read the run's own report: " + error.toStdString(), ErrorKind::Measurement);
                        outputs.Discard();
                    }
                }
            } catch (const std::bad_alloc&) {
                errors.Add("the run ran out of memory", ErrorKind::Measurement);
            } catch (const std::exception& error) {
                errors.Add(std::string("the run failed: ") + error.what(), ErrorKind::Measurement);
            }
            QCoreApplication::quit();
        });
    };
    const int loopExit = StartProgram(argc, argv, hooks);
    benchmark::Shutdown();
    // A run cut short writes no report: it would hold only part of the measurements.
    if (const int signal = TerminationSignals::First()) {
        outputs.Discard();
        std::fprintf(stderr, "zenthoral-bench: interrupted by SIG%s; no report written\n", sigabbrev_np(signal));
        return 128 + signal; // as the shell reports a program its signal ended
    }
    if (options.save && errors.Empty())
        if (const auto failed = save.Keep(json.str()))
            errors.Add(*failed, ErrorKind::Unnamed); // no measurement's: the save's
    for (const std::string& error : errors.Lines())
        std::fprintf(stderr, "zenthoral-bench: %s\n", error.c_str());
    int writeExit = 0;
    for (const auto& failed : {Outputs::WriteStandardOutput(shown), outputs.WriteFile(filed)})
        if (failed) {
            std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*failed));
            writeExit = 1;
        }
    return loopExit != 0 ? loopExit : errors.Empty() ? writeExit : 1;
}
