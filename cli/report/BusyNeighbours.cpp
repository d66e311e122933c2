/*
 * Picks out the measurements of a report that other load disturbed and words them as one line. The
 * overload without names gathers the names of the report's rows and hands them to the other, so
 * both apply the same two tests. BusyList repeats those tests on the stored medians to say which
 * of them held.
 */
#include "BusyNeighbours.h"

#include "cli/report/ReportNames.h"
#include "cli/report/RunReport.h"

std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report, const QStringList& names)
{
    std::vector<BusyMeasurement> busy;
    for (const QString& name : names) {
        const double load = report.Median(name, QLatin1String(ReportNames::OthersLoad));
        const double aboveIdeal = report.Median(name, QLatin1String(ReportNames::AboveIdeal));
        // Either test is enough. NaN fails both, and so does a load of exactly 0.5 or a ratio of
        // exactly 1.
        if (BesideBusyNeighbours(load) || AboveItsIdeal(aboveIdeal))
            busy.push_back({name, load, aboveIdeal});
    }
    return busy;
}

std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report)
{
    QStringList names;
    for (const RunReport::Measurement& measurement : report.Measurements())
        names << measurement.name;
    return BusyMeasurements(report, names);
}

QString BusyList(const std::vector<BusyMeasurement>& busy)
{
    QStringList named;
    for (const BusyMeasurement& measurement : busy) {
        QStringList why;
        if (BesideBusyNeighbours(measurement.load))
            why << QString::number(measurement.load, 'f', 1) + QLatin1String(BusyWithOtherWork);
        if (AboveItsIdeal(measurement.aboveIdeal))
            why << QLatin1String(AboveTheIdeal);
        named << QStringLiteral("%1 (%2)").arg(measurement.name, why.join(QStringLiteral("; ")));
    }
    return named.join(QStringLiteral(", "));
}
