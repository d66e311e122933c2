#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class RunReport;

// The other processes' load on the allowed cores, in cores, above which a measurement is named as made
// beside busy neighbours, in the table and on the report page alike.
//
// Half a core: /proc/stat counts in ticks of 10 ms, which on the shortest measurement (a press of some
// 50 ms on 8 cores) leaves the figure about a quarter of a core either way; and a neighbour that takes
// half a core already delays a run that needs every core.
inline constexpr double BusyLoad = 0.5;

// What follows a busy measurement's load where the table and the page name it.
inline constexpr const char* BusyWithOtherWork = " cores busy with other work";
// What names a measurement whose figure came out above its plain-thread ideal.
inline constexpr const char* AboveTheIdeal = "above what plain threads did beside it";

// False where the load was not measured (NaN).
inline bool BesideBusyNeighbours(double othersLoad)
{
    return othersLoad > BusyLoad;
}

// A figure above its plain-thread ideal (the figure over the ideal with its margin, above 1): no program beats
// plain threads on the same cores, so a neighbour slowed the ideal while it was measured. The measurement is
// named as made beside busy neighbours, never taken as a result. False where not measured (NaN).
inline bool AboveItsIdeal(double aboveIdeal)
{
    return aboveIdeal > 1;
}

// The report's measurements made beside busy neighbours, each with the median of the other processes'
// load and of its figure over its ideal, in the report's order; or those of the named ones.
struct BusyMeasurement {
    QString name;
    double load;
    double aboveIdeal;
};
std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report);
std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report, const QStringList& names);

// "Press (1.2 cores busy with other work), Scaling/Presses:2 (2.5 cores busy with other work)".
QString BusyList(const std::vector<BusyMeasurement>& busy);

// What busy neighbours do to the figures, after the list of those measured beside them.
inline constexpr const char* BusyEffect
    = "Other processes took cores these measurements needed: their times are longer, and their speed-ups and "
      "throughput lower, than this machine gives when quiet. Measure again on a quiet machine before comparing "
      "them with another run.";
