// How much of the window's lag above the machine's floor is the toolkit's own: a bare Qt event loop,
// with no window, no worker and no hand-over in the way, probed as the program's UI thread is, beside
// the plain load that the lag floor measures the machine with, and the floor itself, in alternation.
// What the loop has above the floor is the toolkit taking a posted event; what zenthoral-bench's lag
// section shows the program to have above the loop is the program's own: its window's painting, its
// workers' start and hand-over on the UI thread, and the limit on how many of them compute at once.

#include "UiThreadServed.h"
#include "measure/BareLoopLag.h"
#include "measure/LagFloor.h"
#include "measure/Machine.h"
#include "measure/Statistics.h"
#include "platform/process/TerminationSignals.h"
#include "platform/threads/UiHandOver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
// As the lag section presses, and at least as long as its idle load.
constexpr auto PressSpacing = std::chrono::milliseconds(10);
constexpr auto LeastTime = std::chrono::milliseconds(300);

// Runs the method in the UI thread and waits for it; rethrows what it threw. False when the UI thread's
// loop ended first, as a termination signal ends it: then the method never runs.
bool InUiThread(std::function<void()> method)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    const bool queued = UiHandOver::Instance().Post([method = std::move(method), done] {
        try {
            method();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    if (!queued)
        return false;
    while (ran.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (!UiHandOver::Instance().IsOpen() && ran.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
    ran.get();
    return true;
}

// The UI thread's lags in a bare event loop beside the plain load, measured there as zenthoral-bench's lag
// section measures it beside the program. Empty, with the failure, when a thread was refused or a
// termination signal came.
std::vector<double> EventLoopLags(int presses, std::string& failure)
{
    BareLoopLag loop;
    if (!InUiThread([&loop, presses] { loop = BareLoopLag::Measure(presses, PressSpacing, LeastTime); })) {
        failure = TerminationSignals::InterruptedReason;
        return {};
    }
    failure = loop.failure;
    return loop.lags;
}

struct LagFigures {
    double p99 = 0;
    double max = 0;
};

LagFigures SetLagCounters(benchmark::State& state, const char* prefix, const std::vector<double>& lags)
{
    const std::string name(prefix);
    const LagFigures figures{Statistics::Quantile(lags, 0.99), Statistics::Max(lags)};
    state.counters[name + "_p50_ms"] = Statistics::Quantile(lags, 0.50);
    state.counters[name + "_p99_ms"] = figures.p99;
    state.counters[name + "_max_ms"] = figures.max;
    return figures;
}

// One repetition is one pair: the floor, then the event loop under the same load.
// The time is the event loop's p99, as zenthoral-bench's lag section times the program's.
void EventLoopLag(benchmark::State& state, int presses)
{
    if (!UiThreadServed(state))
        return;
    LagFloor floor;
    std::vector<double> loop;
    for (auto _ : state) {
        floor = LagFloor::Measure(presses, PressSpacing, LeastTime);
        if (!floor.failure.empty()) {
            state.SkipWithError(floor.failure.c_str());
            return;
        }
        std::string failure;
        loop = EventLoopLags(presses, failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        if (floor.lags.empty() || loop.empty()) {
            state.SkipWithError("a probe took no sample");
            return;
        }
        state.SetIterationTime(Statistics::Quantile(loop, 0.99) / 1000);
    }
    const LagFigures loopFigures = SetLagCounters(state, "loop", loop);
    const LagFigures floorFigures = SetLagCounters(state, "floor", floor.lags);
    state.counters["p99_vs_floor"] = loopFigures.p99 / floorFigures.p99;
    state.counters["max_vs_floor"] = loopFigures.max / floorFigures.max;
}

[[maybe_unused]] const bool Registered = [] {
    // The lag section's loads, under its names: idle, one press, a hundred workers, four workers a core.
    const std::pair<const char*, int> loads[] = {{"EventLoop/Lag/Idle", 0},
                                                 {"EventLoop/Lag/Workers:4", 1},
                                                 {"EventLoop/Lag/Workers:100", 25},
                                                 {"EventLoop/Lag/Workers:4xCores", AllowedCores()}};
    for (const auto& [name, presses] : loads)
        benchmark::RegisterBenchmark(name, [presses = presses](benchmark::State& state) { EventLoopLag(state, presses); })
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    return true;
}();

} // namespace
