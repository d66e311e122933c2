#include "EngineeringTargets.h"

#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportSections.h"
#include "cli/report/ReportVerdict.h"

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

} // namespace

std::vector<Target> EngineeringTargets(const RunReport& report)
{
    std::vector<Target> targets;
    const QString p99 = QLatin1String(ReportNames::LagP99);
    const QString max = QLatin1String(ReportNames::LagMax);
    for (const char* load : {ReportNames::LagHundred, ReportNames::LagFourPerCore}) {
        const QString label = LagLoadLabel(QLatin1String(load), 0, LagLabelLength::Short);
        const bool busy = report.Busy(QLatin1String(load));
        targets.push_back(Unmeasured(Judge(QStringLiteral("UI thread lag p99, ") + label,
                                           report.Median(QLatin1String(load), p99), 0.5, " ms", Bound::AtMost, busy),
                                     report, QLatin1String(load)));
        targets.push_back(Unmeasured(Judge(QStringLiteral("UI thread lag max, ") + label,
                                           report.Median(QLatin1String(load), max), 3, " ms", Bound::AtMost, busy),
                                     report, QLatin1String(load)));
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
