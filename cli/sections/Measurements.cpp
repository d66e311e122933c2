#include "Measurements.h"

#include "cli/sections/BurstSection.h"
#include "cli/run/Options.h"
#include "cli/sections/PrioritySection.h"
#include "cli/run/Progress.h"
#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/ScalingPair.h"
#include "cli/sections/StartupSection.h"
#include "measure/CoreUsage.h"
#include "measure/Machine.h"
#include "measure/LagProbe.h"
#include "measure/PlainLoop.h"
#include "measure/ProgramHarness.h"
#include "measure/Statistics.h"
#include "platform/TerminationSignals.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using Times = ProgramHarness::Times;
constexpr double Milliseconds = 1000;

// The presses of twenty-five quick clicks, as a user in a hurry makes them: a hundred workers.
constexpr int HundredWorkersPresses = 25;
constexpr auto PressSpacing = std::chrono::milliseconds(10);
constexpr auto IdleTime = std::chrono::milliseconds(300);

std::vector<int> DefaultPresses(int cores)
{
    std::vector<int> presses;
    for (int count = 1; count < cores; count *= 2)
        presses.push_back(count);
    presses.push_back(cores);
    presses.push_back(2 * cores);
    return presses;
}

// Makes a measurement that did not complete, or a wrong sum, the error of this repetition; true when
// the measurement completed and every sum was right. A run cut short by a signal reports no error of
// its own: it writes no report at all.
bool SumsRight(benchmark::State& state, const std::string& name, const Times& times, RunErrors& errors)
{
    if (TerminationSignals::Pending()) {
        state.SkipWithError("interrupted");
        return false;
    }
    if (!times.failure.empty()) {
        state.SkipWithError(errors.Add(name + ": " + times.failure));
        return false;
    }
    if (times.wrongResults.empty())
        return true;
    std::string message = "wrong sum:";
    for (const std::string& wrong : times.wrongResults)
        message += ' ' + wrong + ';';
    message.pop_back();
    state.SkipWithError(errors.Add(name + ": " + message));
    return false;
}

// The measurement with the cores it got and the other processes' load on them meanwhile beside its own
// figures, taken around the whole measurement: what is timed by hand is only a part of it.
Measure WithCoreUsage(Measure measure)
{
    return [measure = std::move(measure)](benchmark::State& state, const std::string& name) {
        CoreUsage usage;
        usage.Start();
        measure(state, name);
        const CoreUsage::Figures figures = usage.Stop();
        if (state.error_occurred())
            return;
        state.counters[ReportNames::CoresUsed] = figures.coresUsed;
        state.counters[ReportNames::OthersLoad] = figures.othersLoad;
    };
}

class Registrar {
public:
    Registrar(const Options& options, Progress& progress)
        : options_(options)
        , progress_(progress)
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
        benchmark::RegisterBenchmark(name.c_str(),
                                     [progress = &progress_, name, measure, repeats](benchmark::State& state) {
                                         progress->Begin(name);
                                         for (auto _ : state) {
                                             // Once a signal has come, nothing more is measured or started.
                                             if (TerminationSignals::Pending()) {
                                                 state.SkipWithError("interrupted");
                                                 break;
                                             }
                                             measure(state, name);
                                             if (repeats->done++ == 0)
                                                 repeats->firstFailed = state.error_occurred();
                                             else if (repeats->firstFailed && !state.error_occurred())
                                                 state.SkipWithError("left out, as the first repeat of this "
                                                                     "measurement failed");
                                         }
                                     })
            ->UseManualTime()
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("q1", &Statistics::FirstQuartile)
            ->ComputeStatistics("q3", &Statistics::ThirdQuartile);
        measurements_ += options_.repeats;
    }

    int Measurements() const { return measurements_; }

private:
    const Options& options_;
    Progress& progress_;
    int measurements_ = 0;
};

// Sums completed in a fixed time on one plain thread and on as many as the cores allowed, the latter
// also against the median of the former's repeats, measured before it.
void RegisterThroughput(Registrar& registrar, const Options& options, int cores, RunErrors& errors)
{
    namespace Name = ReportNames;
    const auto oneThreadRates = std::make_shared<std::vector<double>>();
    const auto measure = [time = std::chrono::duration<double>(options.throughputSeconds), errorLog = &errors,
                          oneThreadRates](int threads, bool alone) {
        return [=](benchmark::State& state, const std::string& name) {
            const PlainLoop loop = PlainLoop::Repeat(threads, time);
            if (TerminationSignals::Pending()) {
                state.SkipWithError("interrupted");
                return;
            }
            if (!loop.failure.empty()) {
                state.SkipWithError(errorLog->Add(name + ": " + loop.failure));
                return;
            }
            state.SetIterationTime(loop.seconds);
            state.counters[Name::SumsPerSecond] = loop.sumsPerSecond;
            state.counters[Name::Threads] = threads;
            if (alone)
                oneThreadRates->push_back(loop.sumsPerSecond);
            else if (!oneThreadRates->empty())
                state.counters[Name::VsOneThread] = loop.sumsPerSecond / Statistics::Median(*oneThreadRates);
        };
    };
    registrar.Add(Name::ThroughputOneThread, WithCoreUsage(measure(1, true)));
    registrar.Add(Name::ThroughputAllThreads, WithCoreUsage(measure(cores, false)));
}

} // namespace

int RegisterMeasurements(const Options& options, const Machine& machine, ProgramHarness& harness, Progress& progress,
                         RunErrors& errors)
{
    namespace Name = ReportNames;
    Registrar registrar(options, progress);
    const auto harnessed = &harness;
    const auto errorLog = &errors;
    const AddMeasurement add = [&registrar](const std::string& name, Measure measure) {
        registrar.Add(name, std::move(measure));
    };

    if (options.press) {
        registrar.Add(Name::Press, WithCoreUsage([harnessed, errorLog](benchmark::State& state,
                                                                        const std::string& name) {
            const Times press = harnessed->Press();
            if (!SumsRight(state, name, press, *errorLog))
                return;
            state.SetIterationTime(press.procTime);
            state.counters[Name::ProcTimeShown] = press.elapsedTicks;
            state.counters[Name::LastCompletion] = press.lastEnd * Milliseconds;
            for (std::size_t worker = 0; worker < Name::WorkerTimes.size(); ++worker)
                state.counters[Name::WorkerTimes[worker]] = press.results[worker] * Milliseconds;
            // Where a press's time goes: the handler itself, the workers' threads starting.
            state.counters[Name::Click] = press.click * Milliseconds;
            state.counters[Name::FirstStart] = press.firstStart * Milliseconds;
            state.counters[Name::LastStart] = press.lastStart * Milliseconds;
            // The cost of a press over the bare loop, on a plain thread at once after.
            const PlainLoop plain = PlainLoop::Run(1);
            if (!plain.failure.empty()) {
                state.SkipWithError(errorLog->Add(name + ": " + plain.failure));
                return;
            }
            state.counters[Name::PlainLoopTime] = plain.seconds * Milliseconds;
            state.counters[Name::VsPlainLoop] = press.procTime / plain.seconds;
        }));
    }

    if (options.scaling) {
        registrar.Add(Name::LoneWorker, WithCoreUsage([harnessed, errorLog](benchmark::State& state,
                                                                             const std::string& name) {
            const Times lone = harnessed->LoneWorker();
            if (SumsRight(state, name, lone, *errorLog))
                state.SetIterationTime(lone.lastEnd);
        }));
        const std::vector<int> presses
            = options.presses.empty() ? DefaultPresses(machine.coresAllowed) : options.presses;
        for (const int count : presses) {
            registrar.Add(Name::Presses(count),
                          WithCoreUsage([harnessed, errorLog, count, cores = machine.coresAllowed](
                                            benchmark::State& state, const std::string& name) {
                              // A lone worker just before, so that a slow spell of a shared machine lands on both.
                              const ScalingPair pair = MeasureScalingPair(*harnessed, count, cores);
                              const Times& lone = pair.lone;
                              const Times& run = pair.run;
                              if (!SumsRight(state, name, lone, *errorLog) || !SumsRight(state, name, run, *errorLog))
                                  return;
                              state.SetIterationTime(run.lastEnd);
                              state.counters[Name::Workers] = run.workers;
                              state.counters[Name::FirstCompletion] = run.firstEnd * Milliseconds;
                              state.counters[Name::LastCompletion] = run.lastEnd * Milliseconds;
                              // A busy machine is no failure of the program: the run's own times stand,
                              // and what would be made of the lone worker is left out, the repeat marked.
                              if (pair.busy) {
                                  state.SetLabel(Name::MachineBusy);
                                  return;
                              }
                              state.counters[Name::LoneWorkerTime] = lone.lastEnd * Milliseconds;
                              state.counters[Name::FirstVsLone] = run.firstEnd / lone.lastEnd;
                              state.counters[Name::LastVsLone] = run.lastEnd / lone.lastEnd;
                              state.counters[Name::Speedup] = pair.speedup;
                              // The machine's own ideal at once after, on as many plain threads.
                              const PlainLoop plainLone = PlainLoop::Run(1);
                              const PlainLoop plainRun = PlainLoop::Run(run.workers);
                              for (const PlainLoop* plain : {&plainLone, &plainRun})
                                  if (!plain->failure.empty()) {
                                      state.SkipWithError(errorLog->Add(name + ": " + plain->failure));
                                      return;
                                  }
                              const double plainSpeedup = run.workers * plainLone.seconds / plainRun.seconds;
                              state.counters[Name::PlainSpeedup] = plainSpeedup;
                              state.counters[Name::VsPlain] = pair.speedup / plainSpeedup;
                          }));
        }
    }

    if (options.lag) {
        // The probe lives in the UI thread, as the measurements do, for the whole run.
        const auto probe = std::make_shared<LagProbe>();
        const auto addLoad = [&registrar, probe, errorLog](const std::string& name, std::function<Times()> load) {
            registrar.Add(name, WithCoreUsage([probe, errorLog, load](benchmark::State& state,
                                                                      const std::string& name) {
                probe->Start();
                const Times times = load();
                const std::vector<double> lags = probe->Stop();
                if (!SumsRight(state, name, times, *errorLog))
                    return;
                if (lags.empty()) {
                    state.SkipWithError(errorLog->Add(name + ": the event loop took no probe at all"));
                    return;
                }
                const double p99 = Statistics::Quantile(lags, 0.99);
                state.SetIterationTime(p99 / Milliseconds);
                // Not for the idle loop: Google Benchmark's spread of a counter that is 0 throughout is not a
                // number, which its JSON writes as no JSON reader takes it.
                if (times.workers > 0)
                    state.counters[ReportNames::Workers] = times.workers;
                state.counters[ReportNames::LagP50] = Statistics::Quantile(lags, 0.50);
                state.counters[ReportNames::LagP99] = p99;
                state.counters[ReportNames::LagMax] = Statistics::Max(lags);
                state.counters[ReportNames::LagSamples] = double(lags.size());
            }));
        };
        addLoad(Name::LagIdle, [harnessed] {
            harnessed->Idle(IdleTime);
            return Times{};
        });
        const Load onePress = [harnessed] { return harnessed->Press(); };
        const Load hundred = [harnessed] { return harnessed->PressRepeatedly(HundredWorkersPresses, PressSpacing); };
        const int fourPerCorePresses = machine.coresAllowed;
        const Load fourPerCore
            = [harnessed, fourPerCorePresses] { return harnessed->PressRepeatedly(fourPerCorePresses, PressSpacing); };
        addLoad(Name::LagOnePress, onePress);
        addLoad(Name::LagHundred, hundred);
        addLoad(Name::LagFourPerCore, fourPerCore);
        addLoad(Name::LagNiceZeroOnePress, AtUiThreadPriority(onePress));
        addLoad(Name::LagNiceZeroHundred, AtUiThreadPriority(hundred));
        addLoad(Name::LagNiceZeroFourPerCore, AtUiThreadPriority(fourPerCore));
        RegisterPriorityThroughput(add, harness, [errorLog](benchmark::State& state, const std::string& name,
                                                            const Times& times) {
            return SumsRight(state, name, times, *errorLog);
        });
    }
    if (options.burst)
        RegisterBurst(add, errors);
    if (options.startup)
        RegisterStartup(add, errors);
    if (options.throughput)
        RegisterThroughput(registrar, options, machine.coresAllowed, errors);
    return registrar.Measurements();
}
