#include "ReportVerdict.h"

#include "cli/report/ReportNames.h"

namespace {

enum class Bound { AtMost, AtLeast };

Target Judge(QString name, double value, double limit, const char* unit, Bound bound = Bound::AtMost)
{
    Target target;
    target.name = std::move(name);
    target.limit = (bound == Bound::AtMost ? QStringLiteral("<= ") : QStringLiteral(">= "))
                   + QString::number(limit) + QLatin1String(unit);
    target.value = value;
    if (!std::isnan(value))
        target.status = (bound == Bound::AtMost ? value <= limit : value >= limit) ? Target::Status::Met
                                                                                   : Target::Status::Missed;
    return target;
}

} // namespace

Verdict JudgeReport(const RunReport& report)
{
    Verdict verdict;
    verdict.errors = int(report.Errors().size());
    verdict.sumsRight = verdict.errors == 0 && !report.Measurements().empty();

    const QString p99 = QLatin1String(ReportNames::LagP99);
    const QString max = QLatin1String(ReportNames::LagMax);
    const std::pair<const char*, QString> loads[] = {
        {ReportNames::LagHundred, QStringLiteral("100 workers")},
        {ReportNames::LagFourPerCore, QStringLiteral("4 x cores workers")},
    };
    for (const auto& [load, label] : loads) {
        verdict.targets.push_back(Judge(QStringLiteral("UI thread lag p99, ") + label,
                                        report.Median(QLatin1String(load), p99), 0.5, " ms"));
        verdict.targets.push_back(Judge(QStringLiteral("UI thread lag max, ") + label,
                                        report.Median(QLatin1String(load), max), 3, " ms"));
    }

    // Scaling at the plain loop's: the worst ratio over the worker counts, as the scaling table shows it.
    double worst = NAN;
    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
            continue;
        const double ratio = report.Median(row.name, QLatin1String(ReportNames::VsPlain));
        if (!std::isnan(ratio))
            worst = std::isnan(worst) ? ratio : std::min(worst, ratio);
    }
    verdict.targets.push_back(Judge(QStringLiteral("Speed-up against the plain loop's, lowest"), worst, 0.97, "",
                                    Bound::AtLeast));

    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String("Burst/Limited/")))
            continue;
        if (const double value = report.Median(row.name, p99); !std::isnan(value))
            verdict.targets.push_back(Judge(QStringLiteral("Lag p99 after a burst, ") + row.name, value, 16, " ms"));
        if (const double value = report.Median(row.name, max); !std::isnan(value))
            verdict.targets.push_back(Judge(QStringLiteral("Lag max after a burst, ") + row.name, value, 100, " ms"));
        if (const double value = report.Median(row.name, QStringLiteral("end_ms")); !std::isnan(value))
            verdict.targets.push_back(Judge(QStringLiteral("Time to end, ") + row.name, value, 1000, " ms"));
    }
    return verdict;
}

QString Verdict::Summary() const
{
    int met = 0;
    int missed = 0;
    int unmeasured = 0;
    for (const Target& target : targets)
        (target.status == Target::Status::Met ? met : target.status == Target::Status::Missed ? missed : unmeasured)++;
    const QString sums = sumsRight     ? QStringLiteral("Every sum right")
                         : errors == 0 ? QStringLiteral("FAILED: the report holds no measurement")
                                       : QStringLiteral("FAILED: %1 measurement%2 failed, with a wrong sum or an error")
                                             .arg(errors)
                                             .arg(errors == 1 ? "" : "s");
    return QStringLiteral("%1; %2 of %3 targets met, %4 missed, %5 not measured.")
        .arg(sums)
        .arg(met)
        .arg(targets.size())
        .arg(missed)
        .arg(unmeasured);
}
