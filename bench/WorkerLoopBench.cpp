// The worker loop over its full 2,000,000 steps in one thread: as the engine builds it, without its stop
// check, and with its three operations swapped for the C library's or for other x87 forms.

#include "IdleThread.h"
#include "LoopVariants.h"
#include "engine/BenchmarkSum.h"
#include "measure/Statistics.h"
#include "platform/threads/FloatingPointMode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The mode a worker thread computes in, for the length of one benchmark; the harness gets its own back
// before it does its statistics.
class WorkerFloatingPointMode {
public:
    WorkerFloatingPointMode()
    {
        std::fegetenv(&saved_);
        SetWorkerThreadFloatingPointMode();
    }
    ~WorkerFloatingPointMode() { std::fesetenv(&saved_); }
    WorkerFloatingPointMode(const WorkerFloatingPointMode&) = delete;
    WorkerFloatingPointMode& operator=(const WorkerFloatingPointMode&) = delete;

private:
    std::fenv_t saved_;
};

using Loop = std::int32_t (*)(const TThread& thread);

// Each loop is a function of its own, so that a loop timed alone and the same loop timed in a pair are
// the same machine code.
[[gnu::noinline]] std::int32_t BuiltLoop(const TThread& thread)
{
    // The worker's own call: the stop check is TThread::Terminated(), a relaxed atomic load.
    return BenchmarkSum::Compute([&thread] { return thread.Terminated(); });
}

[[gnu::noinline]] std::int32_t BareLoop(const TThread&)
{
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i)
        sum += BenchmarkSum::Term(i);
    return sum;
}

template <class Sqrt, class Sine, class Round>
[[gnu::noinline]] std::int32_t VariantLoop(const TThread& thread)
{
    return LoopVariants::Compute<Sqrt, Sine, Round>(thread);
}

[[gnu::noinline]] std::int32_t DoubleLoop(const TThread& thread)
{
    return LoopVariants::ComputeInDouble(thread);
}

// What every variant must reproduce: the engine's own sum, no stop ever requested.
std::int32_t BuiltSum()
{
    static const std::int32_t sum = [] {
        const WorkerFloatingPointMode mode;
        return BenchmarkSum::Compute([] { return false; });
    }();
    return sum;
}

std::string WrongSum(std::int32_t sum)
{
    return "sum " + std::to_string(sum) + " differs from the built loop's " + std::to_string(BuiltSum());
}

// A variant whose sum differs is flagged as an error, so it cannot pass for the fastest.
void CheckSum(benchmark::State& state, std::int32_t sum, bool mustMatch)
{
    state.counters["sum"] = sum;
    state.counters["same_sum"] = sum == BuiltSum() ? 1 : 0;
    if (mustMatch && sum != BuiltSum())
        state.SkipWithError(WrongSum(sum).c_str());
}

void TimeLoop(benchmark::State& state, Loop loop, bool mustMatch)
{
    const WorkerFloatingPointMode mode;
    TIdleThread thread;
    benchmark::DoNotOptimize(&thread);
    std::int32_t sum = 0;
    for (auto _ : state) {
        sum = loop(thread);
        benchmark::DoNotOptimize(sum);
    }
    CheckSum(state, sum, mustMatch);
}

void WorkerLoopBuilt(benchmark::State& state)
{
    std::int32_t firstTwenty = 0;
    for (std::int32_t i = 1; i <= 20; ++i)
        firstTwenty += BenchmarkSum::Term(i);
    if (firstTwenty != 13) {
        state.SkipWithError(("the first 20 steps sum to " + std::to_string(firstTwenty) + ", not 13").c_str());
        return;
    }
    TimeLoop(state, BuiltLoop, true);
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A against B in blocks of A B B A in one thread: a slow spell of the machine then hits both alike, and
// the drift within a block cancels. Two loops timed apart differ by more than the few per cent asked
// about whenever the machine is shared. Reports the median of the blocks' ratios A/B and its quartiles.
void Paired(benchmark::State& state, Loop a, Loop b)
{
    const WorkerFloatingPointMode mode;
    TIdleThread thread;
    benchmark::DoNotOptimize(&thread);
    std::string error;
    const auto timed = [&](Loop loop) {
        const double start = ThreadCpuSeconds();
        const std::int32_t sum = loop(thread);
        const double seconds = ThreadCpuSeconds() - start;
        if (sum != BuiltSum())
            error = WrongSum(sum);
        return seconds;
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a1 = timed(a);
        const double b1 = timed(b);
        const double b2 = timed(b);
        const double a2 = timed(a);
        ratios.push_back((a1 + a2) / (b1 + b2));
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["ratio"] = Statistics::Median(ratios);
    state.counters["q1"] = Statistics::FirstQuartile(ratios);
    state.counters["q3"] = Statistics::ThirdQuartile(ratios);
}

template <class Sqrt, class Sine, class Round>
std::string Operations()
{
    return std::string(Sqrt::Name) + "," + Sine::Name + "," + Round::Name;
}

// "Extended/" for the candidates that keep every operation; "Shortcut/" for one that drops the rounding.
template <class Sqrt, class Sine, class Round>
void RegisterVariant(const char* group, bool mustMatch = true)
{
    const std::string name = std::string(group) + "/" + Operations<Sqrt, Sine, Round>();
    benchmark::RegisterBenchmark(name.c_str(), [mustMatch](benchmark::State& state) {
        TimeLoop(state, VariantLoop<Sqrt, Sine, Round>, mustMatch);
    })->Unit(benchmark::kMillisecond);
}

// Blocks of four loops, 0.5 s each; these run once whatever the repetitions asked for, since the blocks
// are their repetitions.
void RegisterPair(const std::string& name, Loop a, Loop b)
{
    benchmark::RegisterBenchmark(("Paired/" + name).c_str(), [a, b](benchmark::State& state) { Paired(state, a, b); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10)
        ->Repetitions(1);
}

[[maybe_unused]] const bool Registered = [] {
    using namespace LoopVariants;
    benchmark::RegisterBenchmark("WorkerLoop/Built", WorkerLoopBuilt)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorkerLoop/Bare", [](benchmark::State& state) {
        TimeLoop(state, BareLoop, true);
    })->Unit(benchmark::kMillisecond);

    RegisterVariant<X87Sqrt, X87Sine, X87Round>("Extended"); // the built operations again: a noise gauge
    RegisterVariant<LibmSqrt, LibmSine, LibmLrint>("Extended");
    RegisterVariant<LibmSqrt, LibmSine, LibmNearbyint>("Extended");
    RegisterVariant<X87Sqrt, LibmSine, X87Round>("Extended");
    RegisterVariant<LibmSqrt, X87Sine, X87Round>("Extended");
    RegisterVariant<X87Sqrt, X87Sine, LibmLrint>("Extended");
    RegisterVariant<X87Sqrt, X87Sine, LibmNearbyint>("Extended");
    RegisterVariant<X87Sqrt, X87Sine, LibmRint>("Extended");
    RegisterVariant<X87Sqrt, X87Sine, CompareHalf>("Shortcut");
    benchmark::RegisterBenchmark("Double/sqrt,sin,lrint", [](benchmark::State& state) {
        TimeLoop(state, DoubleLoop, false);
    })->Unit(benchmark::kMillisecond);

    RegisterPair("Built:Bare", BuiltLoop, BareLoop);
#if defined(__i386__) || defined(__x86_64__)
    RegisterVariant<X87Sqrt, X87SineGuarded, X87Round>("Extended");
    RegisterVariant<X87Sqrt, X87SineUntested, X87Round>("Extended");
    RegisterPair("Built:" + Operations<X87Sqrt, X87SineGuarded, X87Round>(), BuiltLoop,
                 VariantLoop<X87Sqrt, X87SineGuarded, X87Round>);
    RegisterPair("Built:" + Operations<X87Sqrt, X87SineUntested, X87Round>(), BuiltLoop,
                 VariantLoop<X87Sqrt, X87SineUntested, X87Round>);
#endif
    return true;
}();

} // namespace
