#include "Measurements.h"

#include "cli/report/RunReport.h"
#include "cli/run/Options.h"
#include "cli/run/Progress.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/BurstSection.h"
#include "cli/sections/LagSection.h"
#include "cli/sections/PressSection.h"
#include "cli/sections/ScalingSection.h"
#include "cli/sections/StartupSection.h"
#include "cli/sections/ThroughputSection.h"
#include "measure/Machine.h"
#include "measure/Statistics.h"
#include "platform/process/TerminationSignals.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class Registrar {
public:
    Registrar(const Options& options, Progress& progress, RunErrors& errors)
        : options_(options)
        , progress_(progress)
        , errors_(errors)
    {
    }

    // measure runs once for each repetition and sets the time and the counters itself.
    void Add(const std::string& name, Measure measure)
    {
        // Once the first repeat of a measurement has failed, a later one that succeeds is left out too:
        // Google Benchmark 1.7 crashes computing the spread of repeats whose first failed and two or more
        // did not. The later repeats are still measured, so each says what it found.
        struct Repeats {
            int done = 0;
            bool firstFailed = false;
        };
        const auto repeats = std::make_shared<Repeats>();
        benchmark::RegisterBenchmark(
            name.c_str(),
            [progress = &progress_, errors = &errors_, name, measure = std::move(measure), repeats](benchmark::State& state) {
                progress->Begin(name);
                for (auto _ : state) {
                    // Once a signal has come, nothing more is measured or started.
                    if (TerminationSignals::Pending()) {
                        state.SkipWithError("interrupted");
                        break;
                    }
                    measure(state, name);
                    // Leaving one out is the measurement's choice, whatever
                    // the first repeat's failure was, which is said already.
                    if (repeats->done++ == 0)
                        repeats->firstFailed = state.error_occurred();
                    else if (repeats->firstFailed && !state.error_occurred())
                        state.SkipWithError(errors->AddUnsaid(name
                                                                  + ": left out, as the first repeat of this "
                                                                    "measurement failed",
                                                              ErrorKind::Measurement));
                }
            })
            ->UseManualTime()
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond)
            // The quartiles by the reader's own quantile, which checks them against the repeats.
            ->ComputeStatistics("q1", [](const std::vector<double>& repeats) { return RunReport::Quantile(repeats, 0.25); })
            ->ComputeStatistics("q3", [](const std::vector<double>& repeats) { return RunReport::Quantile(repeats, 0.75); });
        progress_.Expect(name, options_.repeats);
        measurements_ += options_.repeats;
    }

    int Measurements() const { return measurements_; }

private:
    const Options& options_;
    Progress& progress_;
    RunErrors& errors_;
    int measurements_ = 0;
};

} // namespace

int RegisterMeasurements(const Options& options, const Machine& machine, ProgramHarness& harness, Progress& progress,
                         RunErrors& errors)
{
    Registrar registrar(options, progress, errors);
    const AddMeasurement add = [&registrar](const std::string& name, Measure measure) {
        registrar.Add(name, std::move(measure));
    };
    if (options.Runs(Section::Press))
        RegisterPress(add, harness, errors);
    if (options.Runs(Section::Scaling))
        RegisterScaling(add, options.presses, machine.coresAllowed, harness, errors);
    if (options.Runs(Section::Lag))
        RegisterLag(add, machine.coresAllowed, harness, errors);
    if (options.Runs(Section::Burst))
        RegisterBurst(add, errors);
    if (options.Runs(Section::Startup))
        RegisterStartup(add, errors);
    if (options.Runs(Section::Throughput))
        RegisterThroughput(add, std::chrono::duration<double>(options.throughputSeconds), machine.coresAllowed, errors);
    return registrar.Measurements();
}
