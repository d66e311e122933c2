#include "LagFloor.h"

#include "ThreadRefusal.h"
#include "engine/BenchmarkSum.h"
#include "platform/FloatingPointMode.h"
#include "platform/TerminationSignals.h"
#include "platform/ThreadPriority.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ThreadsOfOnePress = 4;

// The wake-ups the waker made and the sleeper has not taken yet, with the moment each was made.
struct WakeUps {
    std::mutex mutex;
    std::deque<Clock::time_point> madeAt;
    int eventFd = -1;
};

void Wake(WakeUps& wakeUps)
{
    {
        const std::lock_guard lock(wakeUps.mutex);
        wakeUps.madeAt.push_back(Clock::now());
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUps.eventFd, &one, sizeof one);
}

// Takes every wake-up made so far; each one's lateness is measured now, as an event loop takes the events
// it finds when it wakes.
void TakeWakeUps(WakeUps& wakeUps, std::vector<double>& lags)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeUps.eventFd, &count, sizeof count);
    // Under the lock, so that no wake-up made after this moment is taken as made before it.
    const std::lock_guard lock(wakeUps.mutex);
    const auto now = Clock::now();
    for (const Clock::time_point madeAt : wakeUps.madeAt)
        lags.push_back(std::chrono::duration<double, std::milli>(now - madeAt).count());
    wakeUps.madeAt.clear();
}

// Busy threads, four a press, one press every spacing, each computing the sum once at the workers' mode
// and priority. Made by a thread of their own, as the UI thread makes workers between taking events, so
// that the sleeper only sleeps and wakes.
class BusyPresses {
public:
    BusyPresses(int presses, std::chrono::milliseconds spacing)
        : starter_([this, presses, spacing] { StartPresses(presses, spacing); })
    {
    }
    ~BusyPresses() { Join(); }

    // True once every press is made and its threads are done.
    bool Done() const { return started_.load() && done_.load() == count_.load(); }

    // Waits for every thread; returns why some busy threads were not made, empty when all were.
    std::string Join()
    {
        if (starter_.joinable())
            starter_.join();
        for (std::thread& thread : busy_)
            if (thread.joinable())
                thread.join();
        return refusal_;
    }

private:
    void StartPresses(int presses, std::chrono::milliseconds spacing)
    {
        auto nextPress = Clock::now();
        try {
            for (int press = 0; press < presses && !TerminationSignals::Pending(); ++press) {
                for (int thread = 0; thread < ThreadsOfOnePress; ++thread) {
                    busy_.emplace_back([this] {
                        SetWorkerThreadFloatingPointMode();
                        LowerWorkerThreadPriority();
                        GiveTheCoreBackToComputeLowered(); // as a worker does that computes at once
                        [[maybe_unused]] volatile const std::int32_t sum =
                            BenchmarkSum::Compute([] { return TerminationSignals::Pending(); });
                        ++done_;
                    });
                    ++count_;
                }
                nextPress += spacing;
                std::this_thread::sleep_until(nextPress);
            }
        } catch (const std::system_error& error) {
            refusal_ = "the lag floor got " + std::to_string(busy_.size()) + " of "
                       + std::to_string(ThreadsOfOnePress * presses) + " busy threads ("
                       + DescribeThreadRefusal(error.code()) + ")";
        }
        started_ = true;
    }

    std::vector<std::thread> busy_; // the starter's alone until it is joined
    std::string refusal_;
    std::atomic<int> count_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> started_{false};
    std::thread starter_; // last: it uses the members above
};

// Wakes the sleeper every period, at fixed times as the lag probe keeps them, until it is destroyed.
class Waker {
public:
    Waker(WakeUps& wakeUps, std::chrono::microseconds period)
        : thread_([this, &wakeUps, period] {
            auto next = Clock::now();
            while (!stop_.load()) {
                Wake(wakeUps);
                next += period;
                const auto now = Clock::now();
                if (next < now)
                    next = now;
                std::this_thread::sleep_until(next);
            }
        })
    {
    }
    ~Waker()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

LagFloor LagFloor::Measure(int presses, std::chrono::milliseconds spacing, std::chrono::duration<double> time,
                           std::chrono::microseconds period)
{
    LagFloor floor;
    WakeUps wakeUps;
    wakeUps.eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeUps.eventFd < 0) {
        floor.failure = "the lag floor got no event descriptor (" + std::system_category().message(errno) + ")";
        return floor;
    }
    floor.lags.reserve(1 << 16);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
    try {
        const Waker waker(wakeUps, period);
        BusyPresses busy(presses, spacing);
        pollfd sleeper{wakeUps.eventFd, POLLIN, 0};
        // A termination signal cuts the busy threads' sums short and ends the measurement within a step.
        while ((Clock::now() < end || !busy.Done()) && !TerminationSignals::Pending())
            if (::poll(&sleeper, 1, 10) > 0)
                TakeWakeUps(wakeUps, floor.lags);
        floor.failure = busy.Join();
        if (TerminationSignals::Pending())
            floor.failure = TerminationSignals::InterruptedReason;
    } catch (const std::system_error& error) {
        floor.failure = "the lag floor got no thread of its own (" + DescribeThreadRefusal(error.code()) + ")";
    }
    ::close(wakeUps.eventFd);
    return floor;
}
