/*
 * Turns a report's medians into a list of targets, each with its limit as text, the value found
 * and a status. EngineeringTargets looks the figures up by measurement and metric name and passes
 * each with its limit to Judge, which alone sets the status. The lag and speed-up targets are
 * listed whether measured or not, those of burst rows only where the figure exists.
 */
#include "EngineeringTargets.h"

#include "cli/report/ReportNames.h"
#include "cli/report/ReportVerdict.h"

namespace {

enum class Bound { AtMost, AtLeast };

Target Judge(QString name, double value, double limit, const char* unit, Bound bound = Bound::AtMost)
{
    Target target;
    target.name = std::move(name);
    // The unit brings its own leading space: 0.5 with " ms" gives "<= 0.5 ms", and 0.97 with an
    // empty unit ">= 0.97".
    target.limit = (bound == Bound::AtMost ? QStringLiteral("<= ") : QStringLiteral(">= "))
                   + QString::number(limit) + QLatin1String(unit);
    target.value = value;
    // NaN compares false either way, so without this test a figure nobody measured would count as
    // Missed; it keeps the default NotMeasured instead. The limit itself still meets the target: 3
    // against "<= 3 ms" is Met.
    if (!std::isnan(value))
        target.status = (bound == Bound::AtMost ? value <= limit : value >= limit) ? Target::Status::Met
                                                                                   : Target::Status::Missed;
    return target;
}

} // namespace

std::vector<Target> EngineeringTargets(const RunReport& report)
{
    std::vector<Target> targets;
    const QString p99 = QLatin1String(ReportNames::LagP99);
    const QString max = QLatin1String(ReportNames::LagMax);
    const std::pair<const char*, QString> loads[] = {
        {ReportNames::LagHundred, QStringLiteral("100 workers")},
        {ReportNames::LagFourPerCore, QStringLiteral("4 x cores workers")},
    };
    for (const auto& [load, label] : loads) {
        targets.push_back(Judge(QStringLiteral("UI thread lag p99, ") + label,
                                        report.Median(QLatin1String(load), p99), 0.5, " ms"));
        targets.push_back(Judge(QStringLiteral("UI thread lag max, ") + label,
                                        report.Median(QLatin1String(load), max), 3, " ms"));
    }

    // Scaling at the plain loop's: the worst ratio over the worker counts, as the scaling table shows it.
    targets.push_back(Judge(QStringLiteral("Speed-up against the plain loop's, lowest"), LowestVsPlain(report).value, 0.97, "",
                                    Bound::AtLeast));

    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::BurstLimitedPrefix)))
            continue;
        // Each figure is tested on its own, so a burst row that holds a lag but no end time adds
        // its lag targets and no empty one.
        if (const double value = report.Median(row.name, p99); !std::isnan(value))
            targets.push_back(Judge(QStringLiteral("Lag p99 after a burst, ") + row.name, value, 16, " ms"));
        if (const double value = report.Median(row.name, max); !std::isnan(value))
            targets.push_back(Judge(QStringLiteral("Lag max after a burst, ") + row.name, value, 100, " ms"));
        if (const double value = report.Median(row.name, QLatin1String(ReportNames::EndTime)); !std::isnan(value))
            targets.push_back(Judge(QStringLiteral("Time to end, ") + row.name, value, 1000, " ms"));
    }
    return targets;
}

QString StatusText(Target::Status status)
{
    return status == Target::Status::Met      ? QStringLiteral("met")
           : status == Target::Status::Missed ? QStringLiteral("MISSED")
                                              : QStringLiteral("not measured");
}
