#include "ScalingSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/MeasureChecks.h"
#include "cli/sections/PlainIdeal.h"
#include "cli/sections/ScalingPair.h"

namespace {

std::vector<int> DefaultPresses(int cores)
{
    std::vector<int> presses;
    for (int count = 1; count < cores; count *= 2)
        presses.push_back(count);
    presses.push_back(cores);
    presses.push_back(2 * cores);
    return presses;
}

} // namespace

void RegisterScaling(const AddMeasurement& add, std::vector<int> presses, int cores, ProgramHarness& harness, RunErrors& errors)
{
    namespace Name = ReportNames;
    using Times = ProgramHarness::Times;
    const auto harnessed = &harness;
    const auto errorLog = &errors;
    add(Name::LoneWorker, WithCoreUsage([harnessed, errorLog](benchmark::State& state, const std::string& name) {
            const Times lone = harnessed->LoneWorker();
            if (SumsRight(state, name, lone, *errorLog))
                state.SetIterationTime(lone.lastEnd);
        }));
    if (presses.empty())
        presses = DefaultPresses(cores);
    for (const int count : presses) {
        add(Name::Presses(count),
            WithCoreUsage([harnessed, errorLog, count, cores](benchmark::State& state, const std::string& name) {
                // The plain ideal just before and just after the pair, in the same conditions.
                const PlainIdeal before = PlainIdeal::Measure(4 * count);
                // A lone worker just before, so that a slow spell of a shared machine lands on both.
                const ScalingPair pair = MeasureScalingPair(*harnessed, count, cores);
                const PlainIdeal ideal = PlainIdeal::Better(before, PlainIdeal::Measure(4 * count));
                const Times& lone = pair.lone;
                const Times& run = pair.run;
                if (!SumsRight(state, name, lone, *errorLog) || !SumsRight(state, name, run, *errorLog))
                    return;
                state.SetIterationTime(run.lastEnd);
                state.counters[Name::Workers] = run.workers;
                state.counters[Name::FirstCompletion] = run.firstEnd * Milliseconds;
                state.counters[Name::LastCompletion] = run.lastEnd * Milliseconds;
                // A pair that never settled is no failure of the program: its figures stand as measured, and
                // the report's reader names them as measured beside busy neighbours.
                state.counters[Name::Settled] = pair.settled ? 1 : 0;
                state.counters[Name::LoneWorkerTime] = lone.lastEnd * Milliseconds;
                state.counters[Name::FirstVsLone] = run.firstEnd / lone.lastEnd;
                state.counters[Name::LastVsLone] = run.lastEnd / lone.lastEnd;
                state.counters[Name::Speedup] = pair.speedup;
                if (!ideal.failure.empty()) {
                    state.SkipWithError(errorLog->Add(name + ": " + ideal.failure, ErrorKind::Measurement));
                    return;
                }
                state.counters[Name::PlainSpeedup] = ideal.speedup;
                state.counters[Name::VsPlain] = pair.speedup / ideal.speedup;
            }));
    }
}
