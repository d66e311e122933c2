#include "LagFloor.h"

#include "PlainPresses.h"
#include "ThreadRefusal.h"
#include "platform/process/TerminationSignals.h"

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
        PlainPresses busy(presses, spacing);
        pollfd sleeper{wakeUps.eventFd, POLLIN, 0};
        // A termination signal cuts the busy threads' sums short and ends the measurement within a step.
        while ((Clock::now() < end || !busy.Done()) && !TerminationSignals::Pending())
            if (::poll(&sleeper, 1, 10) > 0)
                TakeWakeUps(wakeUps, floor.lags);
        if (std::string refusal = busy.Join(); !refusal.empty())
            floor.failure = "the lag floor " + refusal;
        if (TerminationSignals::Pending())
            floor.failure = TerminationSignals::InterruptedReason;
    } catch (const std::system_error& error) {
        floor.failure = "the lag floor got no thread of its own (" + DescribeThreadRefusal(error.code()) + ")";
    }
    ::close(wakeUps.eventFd);
    return floor;
}
