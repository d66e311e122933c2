// How much of the window's lag above the machine's floor is the toolkit's own: a bare Qt event loop,
// with no window, no worker and no hand-over in the way, probed as the program's UI thread is, beside
// the plain load that the lag floor measures the machine with, and the floor itself, in alternation.
// What the loop has above the floor is the toolkit taking a posted event; what zenthoral-bench's lag
// section shows the program to have above the loop is the program's own work on its UI thread.

#include "measure/LagFloor.h"
#include "measure/LagProbe.h"
#include "measure/Machine.h"
#include "measure/PlainPresses.h"
#include "measure/Statistics.h"
#include "platform/UiHandOver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// As the lag section presses, and at least as long as its idle load.
constexpr auto PressSpacing = std::chrono::milliseconds(10);
constexpr auto LeastTime = std::chrono::milliseconds(300);

// The UI thread's lags while it sits in its event loop beside the plain load; empty with the failure
// when the load could not be made.
std::vector<double> EventLoopLags(int presses, std::string& failure)
{
    std::unique_ptr<LagProbe> probe;
    UiHandOver::Instance().Call([&probe] {
        probe = std::make_unique<LagProbe>(); // lives in the UI thread, whose events it times
        probe->Start();
    });
    const auto end = Clock::now() + LeastTime;
    {
        PlainPresses load(presses, PressSpacing);
        while (Clock::now() < end || !load.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        failure = load.Join();
    }
    std::vector<double> lags;
    UiHandOver::Instance().Call([&probe, &lags] {
        lags = probe->Stop();
        probe.reset();
    });
    return failure.empty() ? lags : std::vector<double>{};
}

void SetLagCounters(benchmark::State& state, const char* prefix, const std::vector<double>& lags)
{
    const std::string name(prefix);
    state.counters[name + "_p50_ms"] = Statistics::Quantile(lags, 0.50);
    state.counters[name + "_p99_ms"] = Statistics::Quantile(lags, 0.99);
    state.counters[name + "_max_ms"] = Statistics::Max(lags);
}

// One repetition is one pair: the floor, then the event loop under the same load.
// The time is the event loop's p99, as zenthoral-bench's lag section times the program's.
void EventLoopLag(benchmark::State& state, int presses)
{
    if (!UiHandOver::Instance().IsOpen()) {
        state.SkipWithError("the hand-over is not open: no UI thread runs an event loop");
        return;
    }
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
            state.SkipWithError(("the event loop's load " + failure).c_str());
            return;
        }
        if (floor.lags.empty() || loop.empty()) {
            state.SkipWithError("a probe took no sample");
            return;
        }
        state.SetIterationTime(Statistics::Quantile(loop, 0.99) / 1000);
    }
    SetLagCounters(state, "loop", loop);
    SetLagCounters(state, "floor", floor.lags);
    state.counters["p99_vs_floor"] = Statistics::Quantile(loop, 0.99) / Statistics::Quantile(floor.lags, 0.99);
    state.counters["max_vs_floor"] = Statistics::Max(loop) / Statistics::Max(floor.lags);
}

[[maybe_unused]] const bool Registered = [] {
    // The lag section's loads: idle, one press, a hundred workers, four workers a core.
    const int cores = AllowedCores();
    for (const int presses : {0, 1, 25, cores})
        benchmark::RegisterBenchmark(
            (presses == 0 ? std::string("EventLoop/Lag/Idle") : "EventLoop/Lag/Workers:" + std::to_string(4 * presses))
                .c_str(),
            [presses](benchmark::State& state) { EventLoopLag(state, presses); })
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    return true;
}();

} // namespace
