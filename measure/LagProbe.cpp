#include "LagProbe.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

using Clock = std::chrono::steady_clock;

QEvent::Type ProbeKind()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

LagProbe::LagProbe(std::chrono::microseconds period)
    : period_(period)
{
    lags_.reserve(1 << 16);
}

LagProbe::~LagProbe()
{
    if (poster_.joinable())
        Stop();
}

void LagProbe::Start()
{
    lags_.clear();
    postedAt_.clear();
    stop_ = false;
    posted_ = 0;
    received_ = 0;
    poster_ = std::thread([this] {
        auto next = Clock::now();
        while (!stop_.load()) {
            {
                const std::lock_guard lock(mutex_);
                postedAt_.push_back(Clock::now());
            }
            ++posted_;
            QCoreApplication::postEvent(this, new QEvent(ProbeKind()));
            // Fixed times, not fixed gaps: a late wake-up does not shift the samples that follow.
            next += period_;
            const auto now = Clock::now();
            if (next < now)
                next = now;
            std::unique_lock lock(sleepMutex_);
            stopped_.wait_until(lock, next, [this] { return stop_.load(); });
        }
    });
}

void LagProbe::StopPosting()
{
    // The poster is woken at once: an event it posted just before would otherwise wait out the rest of
    // its period here, as if the event loop had been that late.
    {
        const std::lock_guard lock(sleepMutex_);
        stop_ = true;
    }
    stopped_.notify_one();
    if (poster_.joinable())
        poster_.join();
}

std::vector<double> LagProbe::Stop()
{
    StopPosting();
    while (received_ < posted_.load())
        QCoreApplication::sendPostedEvents(this, ProbeKind());
    return lags_;
}

// Only the probe's events come here. The event itself is not read: it was made on the probe thread, and
// Qt hands it over under locks that a thread checker cannot see, while the times go through our own.
void LagProbe::customEvent(QEvent* /*event*/)
{
    const auto now = Clock::now();
    Clock::time_point posted;
    {
        const std::lock_guard lock(mutex_);
        if (postedAt_.empty())
            return;
        posted = postedAt_.front();
        postedAt_.pop_front();
    }
    lags_.push_back(std::chrono::duration<double, std::milli>(now - posted).count());
    ++received_;
}
