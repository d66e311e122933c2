/*
 * Registers one benchmark whose repeat makes a single press, checks its sums, and only then writes
 * the time and the counters. A plain loop runs afterwards in the same repeat as the yardstick.
 * WithCoreUsage surrounds both, so its core figures cover the plain loop too.
 */
#include "PressSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/MeasureChecks.h"
#include "measure/PlainLoop.h"

void RegisterPress(const AddMeasurement& add, ProgramHarness& harness, RunErrors& errors)
{
    namespace Name = ReportNames;
    add(Name::Press,
        WithCoreUsage([harnessed = &harness, errorLog = &errors](benchmark::State& state, const std::string& name) {
            const ProgramHarness::Times press = harnessed->Press();
            if (!SumsRight(state, name, press, *errorLog))
                return;
            // Google Benchmark takes seconds here, so this goes in unscaled, unlike the counters
            // in ms.
            state.SetIterationTime(press.procTime);
            state.counters[Name::ProcTimeShown] = press.elapsedTicks;
            state.counters[Name::LastCompletion] = press.lastEnd * Milliseconds;
            // The names set the count, so results must hold at least as many entries.
            for (std::size_t worker = 0; worker < Name::WorkerTimes.size(); ++worker)
                state.counters[Name::WorkerTimes[worker]] = press.results[worker] * Milliseconds;
            // Where a press's time goes: the handler itself, the workers' threads starting.
            state.counters[Name::Click] = press.click * Milliseconds;
            state.counters[Name::FirstStart] = press.firstStart * Milliseconds;
            state.counters[Name::LastStart] = press.lastStart * Milliseconds;
            // The cost of a press over the bare loop, on a plain thread at once after.
            const PlainLoop plain = PlainLoop::Run(1);
            if (!plain.failure.empty()) {
                state.SkipWithError(errorLog->Add(name + ": " + plain.failure, ErrorKind::Measurement));
                return;
            }
            state.counters[Name::PlainLoopTime] = plain.seconds * Milliseconds;
            // Both are in seconds: 0.30 against 0.25 gives 1.2, a press a fifth longer than the
            // bare loop.
            state.counters[Name::VsPlainLoop] = press.procTime / plain.seconds;
        }));
}
