/*
 * Puts the program's own lags beside a reference measured under the same load: the lag floor in
 * one function, a bare event loop in the other. Each takes the presses, spacing and duration the
 * program had, measures the reference while recording core usage, and adds the reference's figures
 * and the program's ratios to them to the caller's benchmark state. A reference that fails or
 * yields no samples marks that whole state as an error, with its text kept in RunErrors.
 */
#include "LagFloorSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "measure/BareLoopLag.h"
#include "measure/CoreUsage.h"
#include "measure/LagFloor.h"
#include "measure/Statistics.h"
#include "platform/threads/ThreadPriority.h"

void MeasureFloorBeside(benchmark::State& state, const std::string& name, const FloorLoad& load,
                        const std::vector<double>& programLags, std::chrono::duration<double> programTime, RunErrors& errors)
{
    namespace Name = ReportNames::Floor;
    // Started before and stopped after the measurement, so that coresUsed and othersLoad describe
    // the time of the floor, not of the program.
    CoreUsage usage;
    usage.Start();
    // The call returns the increment that was in force, which is put back right after the
    // measurement. That happens before the failure checks, so an early return cannot leave later
    // workers at 0.
    const int programs = load.atUiThreadPriority ? SetWorkerNiceIncrement(0) : 0;
    const LagFloor floor = LagFloor::Measure(load.presses, load.spacing, programTime);
    if (load.atUiThreadPriority)
        SetWorkerNiceIncrement(programs);
    const CoreUsage::Figures figures = usage.Stop();
    if (!floor.failure.empty()) {
        state.SkipWithError(errors.Add(name + ": " + floor.failure, ErrorKind::Measurement));
        return;
    }
    // Without a single sample there is nothing to take quantiles of or to divide by.
    if (floor.lags.empty()) {
        state.SkipWithError(errors.Add(name + ": the lag floor took no wake-up at all", ErrorKind::Measurement));
        return;
    }
    const double p50 = Statistics::Quantile(floor.lags, 0.50);
    const double p99 = Statistics::Quantile(floor.lags, 0.99);
    const double max = Statistics::Max(floor.lags);
    state.counters[Name::P50] = p50;
    state.counters[Name::P99] = p99;
    state.counters[Name::Max] = max;
    state.counters[Name::Samples] = double(floor.lags.size());
    // How many times the floor the program's lag is: a p99 of 6 over a floor of 2 gives 3. A floor
    // of 0 gives no finite ratio, and StrictJsonReporter leaves such a counter out.
    state.counters[Name::P50VsFloor] = Statistics::Quantile(programLags, 0.50) / p50;
    state.counters[Name::P99VsFloor] = Statistics::Quantile(programLags, 0.99) / p99;
    state.counters[Name::MaxVsFloor] = Statistics::Max(programLags) / max;
    state.counters[Name::CoresUsed] = figures.coresUsed;
    state.counters[Name::OthersLoad] = figures.othersLoad;
}

// Follows the same steps as MeasureFloorBeside with the bare loop as the reference, under counter
// names of its own. Only p99 and max are set in ratio to the loop; its p50 is reported as it is.
void MeasureLoopBeside(benchmark::State& state, const std::string& name, const FloorLoad& load,
                       const std::vector<double>& programLags, std::chrono::duration<double> programTime, RunErrors& errors)
{
    namespace Name = ReportNames::Loop;
    CoreUsage usage;
    usage.Start();
    const int programs = load.atUiThreadPriority ? SetWorkerNiceIncrement(0) : 0;
    const BareLoopLag loop = BareLoopLag::Measure(load.presses, load.spacing, programTime);
    // Restored before either early return, as for the floor.
    if (load.atUiThreadPriority)
        SetWorkerNiceIncrement(programs);
    const CoreUsage::Figures figures = usage.Stop();
    if (!loop.failure.empty()) {
        state.SkipWithError(errors.Add(name + ": " + loop.failure, ErrorKind::Measurement));
        return;
    }
    if (loop.lags.empty()) {
        state.SkipWithError(errors.Add(name + ": the bare event loop took no probe at all", ErrorKind::Measurement));
        return;
    }
    const double p99 = Statistics::Quantile(loop.lags, 0.99);
    const double max = Statistics::Max(loop.lags);
    state.counters[Name::P50] = Statistics::Quantile(loop.lags, 0.50);
    state.counters[Name::P99] = p99;
    state.counters[Name::Max] = max;
    state.counters[Name::Samples] = double(loop.lags.size());
    // Above 1 the program lagged more than the bare loop did: 4.5 over 1.5 gives 3.
    state.counters[Name::P99VsLoop] = Statistics::Quantile(programLags, 0.99) / p99;
    state.counters[Name::MaxVsLoop] = Statistics::Max(programLags) / max;
    state.counters[Name::CoresUsed] = figures.coresUsed;
    state.counters[Name::OthersLoad] = figures.othersLoad;
}
