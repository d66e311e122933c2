#include "ThroughputSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/MeasureChecks.h"
#include "measure/PlainLoop.h"
#include "measure/Statistics.h"
#include "platform/TerminationSignals.h"

#include <memory>

void RegisterThroughput(const AddMeasurement& add, std::chrono::duration<double> time, int cores, RunErrors& errors)
{
    namespace Name = ReportNames;
    const auto oneThreadRates = std::make_shared<std::vector<double>>();
    const auto measure = [time, errorLog = &errors, oneThreadRates](int threads, bool alone) {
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
    add(Name::ThroughputOneThread, WithCoreUsage(measure(1, true)));
    add(Name::ThroughputAllThreads, WithCoreUsage(measure(cores, false)));
}
