#include "EngineeringTargets.h"

#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportSections.h"
#include "cli/report/ReportVerdict.h"

#include <algorithm>

namespace {

enum class Bound { AtMost, AtLeast };

// busy: the figure was measured beside busy neighbours, and is not judged.
Target Judge(QString name, double value, double limit, const char* unit, Bound bound = Bound::AtMost, bool busy = false)
{
    Target target;
    target.name = std::move(name);
    target.limit = (bound == Bound::AtMost ? QStringLiteral("<= ") : QStringLiteral(">= ")) + QString::number(limit)
                   + QLatin1String(unit);
    target.value = value;
    if (busy && !std::isnan(value))
        target.status = Target::Status::NotJudged;
    else if (!std::isnan(value))
        target.status = (bound == Bound::AtMost ? value <= limit : value >= limit) ? Target::Status::Met
                                                                                   : Target::Status::Missed;
    return target;
}

// Why a target of the measurement is not measured, where the measurement could not be taken.
Target Unmeasured(Target target, const RunReport& report, const QString& measurement)
{
    const RunReport::Measurement* held = report.Find(measurement);
    if (const RunReport::Error* error = held ? held->NotMeasured() : nullptr)
        target.why = NotMeasured(error->message);
    return target;
}

// How many repeats of a lag load stalled the UI thread longer than one scheduler tick at 250 Hz, and
// longer than the bare loop beside it did in the same repeat, where the toolkit itself stalled longer.
// NaN where either maximum is absent.
double RepeatsBeyondATick(const RunReport& report, const QString& load)
{
    constexpr double tickMs = 4;
    const std::vector<double> program = report.Samples(load, QLatin1String(ReportNames::LagMax));
    const std::vector<double> loop = report.Samples(load, QLatin1String(ReportNames::Loop::Max));
    if (program.empty() || program.size() != loop.size())
        return NAN;
    int beyond = 0;
    for (std::size_t repeat = 0; repeat < program.size(); ++repeat)
        beyond += program[repeat] > std::max(tickMs, loop[repeat]);
    return beyond;
}

} // namespace

std::vector<Target> EngineeringTargets(const RunReport& report)
{
    std::vector<Target> targets;
    const QString p99 = QLatin1String(ReportNames::LagP99);
    const QString max = QLatin1String(ReportNames::LagMax);
    for (const char* load : {ReportNames::LagHundred, ReportNames::LagFourPerCore}) {
        const QString name = QLatin1String(load);
        const QString label = LagLoadLabel(name, 0, LagLabelLength::Short);
        const bool busy = report.Busy(name);
        // The program is judged against the bare event loop measured beside it: what it has above the
        // loop is its own, what the loop has is the toolkit's and the machine's.
        const double aboveLoop = report.Median(name, p99) - report.Median(name, QLatin1String(ReportNames::Loop::P99));
        targets.push_back(Unmeasured(
            Judge(QStringLiteral("UI lag p99 over the bare loop's, ") + label, aboveLoop, 0.1, " ms", Bound::AtMost, busy),
            report, name));
        targets.push_back(
            Unmeasured(Judge(QStringLiteral("UI lag max, ") + label, report.Median(name, max), 1, " ms", Bound::AtMost, busy),
                       report, name));
        targets.push_back(Unmeasured(Judge(QStringLiteral("Repeats stalled past a tick, ") + label,
                                           RepeatsBeyondATick(report, name), 0, "", Bound::AtMost, busy),
                                     report, name));
        targets.back().decimals = 0;
    }

    // Scaling at the plain loop's: the worst ratio over the quiet worker counts, as the scaling table shows
    // it; not judged where a busy one could be worse.
    constexpr double leastVsPlain = 0.97;
    const Extreme lowest = LowestVsPlain(report);
    const bool notJudged = !lowest.busy.isEmpty() && !(lowest.value < leastVsPlain);
    // With every worker count busy, the busy figure is shown, not judged.
    const double shown = notJudged && std::isnan(lowest.value)
                             ? report.Median(lowest.busy.front(), QLatin1String(ReportNames::VsPlain))
                             : lowest.value;
    targets.push_back(
        Judge(QStringLiteral("Speed-up against the plain loop's, lowest"), shown, leastVsPlain, "", Bound::AtLeast, notJudged));
    if (std::isnan(shown) && !lowest.unmeasured.isEmpty())
        targets.back().why = NotMeasured(lowest.unmeasured.join(QStringLiteral("; ")));

    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::BurstLimitedPrefix)))
            continue;
        if (const double value = report.Median(row.name, p99); !std::isnan(value))
            targets.push_back(
                Judge(QStringLiteral("Lag p99 after a burst, ") + row.name, value, 16, " ms", Bound::AtMost, row.Busy()));
        if (const double value = report.Median(row.name, max); !std::isnan(value))
            targets.push_back(
                Judge(QStringLiteral("Lag max after a burst, ") + row.name, value, 100, " ms", Bound::AtMost, row.Busy()));
        if (const double value = report.Median(row.name, QLatin1String(ReportNames::EndTime)); !std::isnan(value))
            targets.push_back(Judge(QStringLiteral("Time to end, ") + row.name, value, 1000, " ms", Bound::AtMost, row.Busy()));
    }
    return targets;
}

QString StatusText(Target::Status status)
{
    switch (status) {
    case Target::Status::Met:
        return QLatin1String(TargetMet);
    case Target::Status::Missed:
        return QLatin1String(TargetMissed);
    case Target::Status::NotJudged:
        return QLatin1String(NotJudged);
    case Target::Status::NotMeasured:
        break;
    }
    return QStringLiteral("not measured");
}
