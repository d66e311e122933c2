#include "RunBound.h"

#include "engine/BenchmarkSum.h"
#include "measure/Machine.h"
#include "platform/threads/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

namespace {

// Room for a machine that gets slower or busier after the measure, for the loops' share of processors
// with everything else the process does, and for a processor quota that the loop alone did not meet.
constexpr double Margin = 50;
constexpr double FloorMs = 60'000;

double LoopMs()
{
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    [[maybe_unused]] volatile std::int32_t sum = BenchmarkSum::Compute(
        [&stop] { return stop.load(std::memory_order_relaxed); });
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double WorkerLoopMs()
{
    double ms = 0;
    std::thread worker([&ms] {
        LowerWorkerThreadPriority();
        ms = LoopMs();
    });
    worker.join();
    return ms;
}

int RunBoundMs(int loops)
{
    static const double loopMs = LoopMs();
    static const int processors = AllowedCores();
    const double rounds = std::ceil(double(std::max(loops, 1)) / processors);
    return int(std::min(FloorMs + Margin * rounds * loopMs, double(INT_MAX)));
}
