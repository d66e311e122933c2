/*
 * Turns what a measurement found into the outcome of its repetition: SumsRight sets the error, and
 * WithCoreUsage, wrapped around a whole measure, reads that error afterwards to decide whether its
 * counters go in.
 */
#include "MeasureChecks.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "measure/CoreUsage.h"
#include "platform/process/TerminationSignals.h"

bool SumsRight(benchmark::State& state, const std::string& name, const ProgramHarness::Times& times, RunErrors& errors)
{
    // Asked first, so that a load cut short by a signal is not logged as the program's failure.
    if (TerminationSignals::Pending()) {
        state.SkipWithError("interrupted");
        return false;
    }
    if (!times.failure.empty()) {
        state.SkipWithError(errors.Add(name + ": " + times.failure, ErrorKind::Program));
        return false;
    }
    if (times.wrongResults.empty())
        return true;
    std::string message = "wrong sum:";
    for (const std::string& wrong : times.wrongResults)
        message += ' ' + wrong + ';';
    // Drops the semicolon after the last entry: entries a and b give "wrong sum: a; b".
    message.pop_back();
    state.SkipWithError(errors.Add(name + ": " + message, ErrorKind::WrongSum));
    return false;
}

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
