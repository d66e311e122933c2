#include "LagProbe.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

using Clock = std::chrono::steady_clock;

class StampedEvent : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    StampedEvent() : QEvent(Kind()) {}

    const Clock::time_point posted = Clock::now();
};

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
    stop_ = false;
    posted_ = 0;
    received_ = 0;
    poster_ = std::thread([this] {
        auto next = Clock::now();
        while (!stop_.load()) {
            ++posted_;
            QCoreApplication::postEvent(this, new StampedEvent);
            // Fixed times, not fixed gaps: a late wake-up does not shift the samples that follow.
            next += period_;
            const auto now = Clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(next);
        }
    });
}

std::vector<double> LagProbe::Stop()
{
    stop_ = true;
    poster_.join();
    while (received_ < posted_.load())
        QCoreApplication::sendPostedEvents(this, StampedEvent::Kind());
    return lags_;
}

void LagProbe::customEvent(QEvent* event)
{
    if (event->type() != StampedEvent::Kind())
        return;
    const auto waited = Clock::now() - static_cast<StampedEvent*>(event)->posted;
    lags_.push_back(std::chrono::duration<double, std::milli>(waited).count());
    ++received_;
}
