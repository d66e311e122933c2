#include "PlainLoop.h"

#include "ExpectedSum.h"
#include "ThreadRefusal.h"
#include "engine/BenchmarkSum.h"
#include "platform/FloatingPointMode.h"
#include "platform/ThreadPriority.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <system_error>
#include <thread>
#include <vector>

PlainLoop PlainLoop::Run(int threads)
{
    using Clock = std::chrono::steady_clock;
    PlainLoop result;
    std::latch ready(threads + 1);
    std::atomic<bool> go{false};
    std::atomic<int> wrongSums{0};
    std::vector<std::thread> started;
    started.reserve(std::size_t(threads));
    try {
        for (int thread = 0; thread < threads; ++thread)
            started.emplace_back([&] {
                SetWorkerThreadFloatingPointMode();
                LowerWorkerThreadPriority();
                ready.count_down();
                go.wait(false);
                if (BenchmarkSum::Compute([] { return false; }) != ExpectedSum)
                    ++wrongSums;
            });
    } catch (const std::system_error& refusal) {
        result.failure = "the plain loop got " + std::to_string(started.size()) + " of " + std::to_string(threads)
                         + " threads (" + DescribeThreadRefusal(refusal.code()) + ")";
        for (std::size_t missing = started.size(); missing < std::size_t(threads); ++missing)
            ready.count_down();
    }
    ready.arrive_and_wait();
    const auto start = Clock::now();
    go = true;
    go.notify_all();
    for (std::thread& thread : started)
        thread.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.failure.empty() && wrongSums > 0)
        result.failure = "the plain loop computed another sum on " + std::to_string(wrongSums.load()) + " threads";
    return result;
}
