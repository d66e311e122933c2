/*
 * Runs a load with the workers' nice increment at 0 and puts the former one back afterwards, then
 * uses that wrapper to time a lone worker both ways within one repeat. Both runs must pass the sum
 * check before a figure is written.
 */
#include "PrioritySection.h"

#include "cli/report/ReportNames.h"
#include "platform/threads/ThreadPriority.h"

#include <memory>
#include <utility>

Load AtUiThreadPriority(Load load)
{
    return [load = std::move(load)] {
        // Kept for the second call, without which later loads would also run at increment 0.
        const int programs = SetWorkerNiceIncrement(0);
        ProgramHarness::Times times = load();
        SetWorkerNiceIncrement(programs);
        return times;
    };
}

void RegisterPriorityThroughput(const AddMeasurement& add, ProgramHarness& harness, SumCheck sumsRight)
{
    // Held by pointer so that copies of the measure count the same turns.
    const auto turns = std::make_shared<int>(0);
    add(ReportNames::PriorityThroughput,
        [&harness, sumsRight = std::move(sumsRight), turns](benchmark::State& state, const std::string& name) {
            // In turn, so that a slow spell of a shared machine lands on both.
            ProgramHarness::Times lowered, raised;
            const bool loweredFirst = (*turns)++ % 2 == 0;
            for (int step = 0; step < 2; ++step) {
                // Turn 0 runs lowered, then raised; turn 1 has loweredFirst false, so step 0 runs
                // raised and step 1 lowered.
                if ((step == 0) == loweredFirst)
                    lowered = harness.LoneWorker();
                else
                    raised = AtUiThreadPriority([&harness] { return harness.LoneWorker(); })();
            }
            if (!sumsRight(state, name, lowered) || !sumsRight(state, name, raised))
                return;
            state.SetIterationTime(lowered.lastEnd);
            state.counters[ReportNames::LoneWorkerTime] = lowered.lastEnd * 1000;
            state.counters[ReportNames::LoneWorkerNiceZero] = raised.lastEnd * 1000;
            // Above 1 the lowered worker took longer: 0.33 s against 0.30 s gives 1.1.
            state.counters[ReportNames::NiceVsNiceZero] = lowered.lastEnd / raised.lastEnd;
        });
}
