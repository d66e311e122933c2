/*
 * Turns a measurement's figures and per-repeat flags into worded reasons why it counts as busy,
 * and gathers busy measurements for display. BusyReasons works from the figures; BusyMeasurements
 * reads the reasons a measurement already holds and does not work them out again. BusyList then
 * joins names and reasons into one line.
 */
#include "BusyNeighbours.h"

#include "cli/report/ReportNames.h"

namespace {

// NaN is above no limit, so an absent figure adds no reason in BusyReasons.
double MedianOf(const RunReport::Measurement& measurement, const char* figure)
{
    const auto found = measurement.figures.find(QLatin1String(figure));
    return found == measurement.figures.end() ? double(NAN) : found->second.median;
}

QString Cores(int cores)
{
    return QStringLiteral("%1 %2").arg(cores).arg(cores == 1 ? QStringLiteral("core") : QStringLiteral("cores"));
}

} // namespace

QStringList BusyReasons(const RunReport::Measurement& measurement, int coresAllowed)
{
    namespace Name = ReportNames;
    QStringList why;
    if (const double load = MedianOf(measurement, Name::OthersLoad); load > BusyLoad)
        why << QStringLiteral("%1 cores busy with other work").arg(QString::number(load, 'f', 1));
    // At 0 or less there is no core count to hold a speed-up against. With 4 cores the limit is
    // 1.10 * 4 = 4.4, so 4.3 passes and 4.5 is a reason.
    if (coresAllowed > 0) {
        if (const double speedup = MedianOf(measurement, Name::Speedup); AboveTheCores(speedup, coresAllowed))
            why << QStringLiteral("a speed-up of %1, beyond what %2 can give")
                       .arg(QString::number(speedup, 'f', 2), Cores(coresAllowed));
        if (const double plain = MedianOf(measurement, Name::PlainSpeedup); AboveTheCores(plain, coresAllowed))
            why << QStringLiteral("plain threads' speed-up of %1, beyond what %2 can give")
                       .arg(QString::number(plain, 'f', 2), Cores(coresAllowed));
    }
    // The program against the plain threads: at a press count its vs plain, in the throughput its threads
    // against one over the plain threads' speed-up.
    double vsPlain = MedianOf(measurement, Name::VsPlain);
    // 3.6 against one thread over a plain speed-up of 3.0 gives 1.2, above the margin; with either
    // absent the quotient stays NaN.
    if (std::isnan(vsPlain))
        vsPlain = MedianOf(measurement, Name::VsOneThread) / MedianOf(measurement, Name::PlainSpeedup);
    if (vsPlain > AboveThePlainMargin)
        why << QStringLiteral("above what plain threads did beside it");
    // A repeat without the flag is not counted as unsettled, yet it is part of the total in the
    // message.
    int unsettled = 0;
    for (const auto& sample : measurement.samples)
        if (const auto settled = sample.find(QLatin1String(Name::Settled)); settled != sample.end() && settled->second == 0)
            ++unsettled;
    if (unsettled > 0)
        why << QStringLiteral("its lone worker and its run never met the same load in %1 of %2 repeats")
                   .arg(unsettled)
                   .arg(measurement.samples.size());
    return why;
}

std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report, const QStringList& names)
{
    std::vector<BusyMeasurement> busy;
    // Names the report does not hold are skipped like quiet ones; the order of names is kept.
    for (const QString& name : names)
        if (const RunReport::Measurement* measurement = report.Find(name); measurement && measurement->Busy())
            busy.push_back({name, measurement->busy});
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
    // Both strings go in with one arg call, so a "%1" inside a name is not taken for a place to
    // fill.
    for (const BusyMeasurement& measurement : busy)
        named << QStringLiteral("%1 (%2)").arg(measurement.name, measurement.why.join(QStringLiteral("; ")));
    return named.join(QStringLiteral(", "));
}
