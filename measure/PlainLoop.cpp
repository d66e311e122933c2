#include "PlainLoop.h"

#include "ExpectedSum.h"
#include "ThreadRefusal.h"
#include "engine/BenchmarkSum.h"
#include "platform/process/TerminationSignals.h"
#include "platform/threads/FloatingPointMode.h"
#include "platform/threads/ThreadPriority.h"

#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts the threads, releases them together once all run, calls whileRunning in this thread, and
// joins them. body gets the moment of the release and returns how many sums it got wrong.
PlainLoop RunThreads(int threads, const std::function<int(Clock::time_point)>& body, const std::function<void()>& whileRunning)
{
    PlainLoop result;
    std::latch ready(threads + 1);
    std::atomic<bool> go{false};
    std::atomic<int> wrongSums{0};
    Clock::time_point start;
    std::vector<std::thread> started;
    started.reserve(std::size_t(threads));
    try {
        for (int thread = 0; thread < threads; ++thread)
            started.emplace_back([&] {
                SetWorkerThreadFloatingPointMode();
                LowerWorkerThreadPriority();
                ready.count_down();
                go.wait(false);
                wrongSums += body(start);
            });
    } catch (const std::system_error& refusal) {
        result.failure = "the plain loop got " + std::to_string(started.size()) + " of " + std::to_string(threads)
                         + " threads (" + DescribeThreadRefusal(refusal.code()) + ")";
        for (std::size_t missing = started.size(); missing < std::size_t(threads); ++missing)
            ready.count_down();
    }
    ready.arrive_and_wait();
    start = Clock::now();
    go = true;
    go.notify_all();
    whileRunning();
    for (std::thread& thread : started)
        thread.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (TerminationSignals::Pending())
        result.failure = TerminationSignals::InterruptedReason;
    else if (result.failure.empty() && wrongSums > 0)
        result.failure = "the plain loop computed another sum on " + std::to_string(wrongSums.load()) + " threads";
    return result;
}

// A termination signal cuts the sum short, as it ends a worker's, so that the run ends within a step.
bool SumRight()
{
    return BenchmarkSum::Compute([] { return TerminationSignals::Pending(); }) == ExpectedSum || TerminationSignals::Pending();
}

} // namespace

PlainLoop PlainLoop::Run(int threads)
{
    return RunThreads(
        threads, [](Clock::time_point) { return SumRight() ? 0 : 1; }, [] {});
}

PlainLoop PlainLoop::Repeat(int threads, std::chrono::duration<double> time)
{
    std::atomic<bool> stop{false};
    std::mutex rateLock;
    double sumsPerSecond = 0;
    const auto body = [&](Clock::time_point start) {
        int sums = 0;
        int wrong = 0;
        auto lastEnd = start;
        while (!stop) {
            ++(SumRight() ? sums : wrong);
            lastEnd = Clock::now();
        }
        const double seconds = std::chrono::duration<double>(lastEnd - start).count();
        if (sums > 0 && seconds > 0) {
            const std::lock_guard<std::mutex> hold(rateLock);
            sumsPerSecond += sums / seconds;
        }
        return wrong > 0 ? 1 : 0;
    };
    // The time is kept in short naps, so that a termination signal ends the loop within one sum.
    const auto wait = [&] {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
        while (Clock::now() < end && !TerminationSignals::Pending())
            std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - Clock::now()));
        stop = true;
    };
    PlainLoop result = RunThreads(threads, body, wait);
    result.sumsPerSecond = sumsPerSecond;
    return result;
}
