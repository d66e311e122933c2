#include "BusyNeighbours.h"

#include "cli/report/ReportNames.h"
#include "cli/report/RunReport.h"

std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report, const QStringList& names)
{
    std::vector<BusyMeasurement> busy;
    for (const QString& name : names)
        if (const double load = report.Median(name, QLatin1String(ReportNames::OthersLoad)); BesideBusyNeighbours(load))
            busy.push_back({name, load});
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
    for (const BusyMeasurement& measurement : busy)
        named << QStringLiteral("%1 (%2%3)").arg(measurement.name, QString::number(measurement.load, 'f', 1),
                                                 QLatin1String(BusyWithOtherWork));
    return named.join(QStringLiteral(", "));
}
