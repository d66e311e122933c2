#include "ThroughputSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/MeasureChecks.h"
#include "cli/sections/PlainIdeal.h"
#include "measure/PlainLoop.h"
#include "platform/process/TerminationSignals.h"


// Sums completed in a fixed time on one plain thread and on as many as the cores allowed, the latter
// also against one thread measured just before it, in the same conditions, and against the plain loop's
// speed-up measured just after, which the report's reader holds the ratio against.
void RegisterThroughput(const AddMeasurement& add, std::chrono::duration<double> time, int cores, RunErrors& errors)
{
    namespace Name = ReportNames;
    const auto measure = [time, errorLog = &errors](int threads, bool alone) {
        return [=](benchmark::State& state, const std::string& name) {
            const PlainLoop one = alone ? PlainLoop{} : PlainLoop::Repeat(1, time);
            const PlainLoop loop = PlainLoop::Repeat(threads, time);
            const PlainIdeal ideal = alone ? PlainIdeal{} : PlainIdeal::Measure(threads);
            if (TerminationSignals::Pending()) {
                state.SkipWithError("interrupted");
                return;
            }
            for (const std::string* failure : {&one.failure, &loop.failure, &ideal.failure})
                if (!failure->empty()) {
                    state.SkipWithError(errorLog->Add(name + ": " + *failure, ErrorKind::Measurement));
                    return;
                }
            state.SetIterationTime(loop.seconds);
            state.counters[Name::SumsPerSecond] = loop.sumsPerSecond;
            state.counters[Name::Threads] = threads;
            if (alone || one.sumsPerSecond <= 0)
                return;
            const double vsOne = loop.sumsPerSecond / one.sumsPerSecond;
            state.counters[Name::OneThreadSumsPerSecond] = one.sumsPerSecond;
            state.counters[Name::VsOneThread] = vsOne;
            state.counters[Name::PlainSpeedup] = ideal.speedup;
        };
    };
    add(Name::ThroughputOneThread, WithCoreUsage(measure(1, true)));
    add(Name::ThroughputAllThreads, WithCoreUsage(measure(cores, false)));
}
