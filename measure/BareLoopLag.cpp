/*
 * Runs a nested event loop on the calling thread while a LagProbe posts to it and PlainPresses
 * loads the machine. The probe starts before the load and stops after it, and a polling timer ends
 * the loop. A result with a failure carries no lags.
 */
#include "BareLoopLag.h"

#include "LagProbe.h"
#include "PlainPresses.h"
#include "ThreadRefusal.h"
#include "platform/process/TerminationSignals.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PollPeriod = std::chrono::milliseconds(10);

} // namespace

BareLoopLag BareLoopLag::Measure(int presses, std::chrono::milliseconds spacing, std::chrono::duration<double> time)
{
    BareLoopLag loop;
    LagProbe probe;
    try {
        probe.Start();
    } catch (const std::system_error& error) {
        loop.failure = "the bare event loop's probe got no thread (" + DescribeThreadRefusal(error.code()) + ")";
        return loop;
    }
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
    std::string refusal;
    try {
        PlainPresses load(presses, spacing);
        QEventLoop events;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &events, [&] {
            // Time running out is not enough: while the load is not done, the loop goes on to a
            // later tick.
            if ((Clock::now() >= end && load.Done()) || TerminationSignals::Pending())
                events.quit();
        });
        poll.start(PollPeriod);
        // Once a termination signal has come, the program's loop is ending and a nested one returns at once.
        if (!TerminationSignals::Pending())
            events.exec();
        if (std::string why = load.Join(); !why.empty())
            refusal = "the bare event loop's load " + why;
    } catch (const std::system_error& error) {
        refusal = "the bare event loop's load got no thread of its own (" + DescribeThreadRefusal(error.code()) + ")";
    }
    // Reached after a refused load too, so that the posting thread is joined and its queued events
    // are taken.
    loop.lags = probe.Stop();
    // A pending signal outranks a refusal as the reason given.
    loop.failure = TerminationSignals::Pending() ? std::string(TerminationSignals::InterruptedReason) : refusal;
    if (!loop.failure.empty())
        loop.lags.clear();
    return loop;
}
