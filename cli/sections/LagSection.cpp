#include "LagSection.h"

#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"
#include "cli/sections/LagFloorSection.h"
#include "cli/sections/MeasureChecks.h"
#include "cli/sections/PrioritySection.h"
#include "measure/CoreUsage.h"
#include "measure/LagProbe.h"
#include "measure/Statistics.h"

#include <chrono>
#include <memory>

namespace {

// The presses of twenty-five quick clicks, as a user in a hurry makes them: a hundred workers.
constexpr int HundredWorkersPresses = 25;
// The program's loads and their floors both use this spacing, so that they keep the same pace.
constexpr auto PressSpacing = std::chrono::milliseconds(10);
constexpr auto IdleTime = std::chrono::milliseconds(300);

} // namespace

void RegisterLag(const AddMeasurement& add, int cores, ProgramHarness& harness, RunErrors& errors)
{
    namespace Name = ReportNames;
    using Times = ProgramHarness::Times;
    const auto harnessed = &harness;
    const auto errorLog = &errors;
    // The probe lives in the UI thread, as the measurements do, for the whole run.
    const auto probe = std::make_shared<LagProbe>();
    const auto addLoad = [&add, probe, errorLog](const std::string& name, Load load, FloorLoad floorLoad) {
        add(name, [probe, errorLog, load = std::move(load), floorLoad](benchmark::State& state, const std::string& name) {
            // The program's cores are its load's alone: the floor beside it has its own.
            CoreUsage usage;
            usage.Start();
            const auto start = std::chrono::steady_clock::now();
            probe->Start();
            const Times times = load();
            const std::vector<double> lags = probe->Stop();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            const CoreUsage::Figures figures = usage.Stop();
            if (!SumsRight(state, name, times, *errorLog))
                return;
            if (lags.empty()) {
                state.SkipWithError(errorLog->Add(name + ": the event loop took no probe at all", ErrorKind::Measurement));
                return;
            }
            const double p99 = Statistics::Quantile(lags, 0.99);
            state.SetIterationTime(p99 / Milliseconds);
            // Not for the idle loop: Google Benchmark's spread of a counter that is 0 throughout is not a
            // number, which its JSON writes as no JSON reader takes it.
            if (times.workers > 0)
                state.counters[Name::Workers] = times.workers;
            state.counters[Name::LagP50] = Statistics::Quantile(lags, 0.50);
            state.counters[Name::LagP99] = p99;
            state.counters[Name::LagMax] = Statistics::Max(lags);
            state.counters[Name::LagSamples] = double(lags.size());
            state.counters[Name::CoresUsed] = figures.coresUsed;
            state.counters[Name::OthersLoad] = figures.othersLoad;
            // The machine's floor, then the toolkit's, after the program in every repeat: the three alternate.
            MeasureFloorBeside(state, name, floorLoad, lags, took, *errorLog);
            if (!state.error_occurred())
                MeasureLoopBeside(state, name, floorLoad, lags, took, *errorLog);
        });
    };
    addLoad(
        Name::LagIdle,
        [harnessed] {
            harnessed->Idle(IdleTime);
            return Times{};
        },
        FloorLoad{});
    const Load onePress = [harnessed] { return harnessed->Press(); };
    const Load hundred = [harnessed] { return harnessed->PressRepeatedly(HundredWorkersPresses, PressSpacing); };
    const Load fourPerCore = [harnessed, cores] { return harnessed->PressRepeatedly(cores, PressSpacing); };
    const FloorLoad onePressFloor{1, PressSpacing, false};
    const FloorLoad hundredFloor{HundredWorkersPresses, PressSpacing, false};
    const FloorLoad fourPerCoreFloor{cores, PressSpacing, false};
    const auto atUiThreadPriority = [](FloorLoad floor) {
        floor.atUiThreadPriority = true;
        return floor;
    };
    addLoad(Name::LagOnePress, onePress, onePressFloor);
    addLoad(Name::LagHundred, hundred, hundredFloor);
    addLoad(Name::LagFourPerCore, fourPerCore, fourPerCoreFloor);
    addLoad(Name::LagNiceZeroOnePress, AtUiThreadPriority(onePress), atUiThreadPriority(onePressFloor));
    addLoad(Name::LagNiceZeroHundred, AtUiThreadPriority(hundred), atUiThreadPriority(hundredFloor));
    addLoad(Name::LagNiceZeroFourPerCore, AtUiThreadPriority(fourPerCore), atUiThreadPriority(fourPerCoreFloor));
    RegisterPriorityThroughput(add, harness, [errorLog](benchmark::State& state, const std::string& name, const Times& times) {
        return SumsRight(state, name, times, *errorLog);
    });
}
