#pragma once

#include "cli/report/RunReport.h"

#include <QString>
#include <QStringList>

#include <vector>

// Whether a measurement was made beside busy neighbours: decided here once, from the raw figures and
// flags the run wrote, and read by every output. Such a measurement is named, drawn apart and never
// judged: its figures say what other processes left of the machine, not what the program does.
//
// Busy when any of these holds:
// - the other processes' load on the allowed cores, its median over the repeats, is above BusyLoad;
// - a speed-up, of the program or of the plain threads beside it, is beyond what the cores allowed can
//   give (AboveTheCores): the one-thread side of it was slowed by a neighbour more than the many;
// - the program came out clearly above the plain threads measured beside it (AboveThePlain), which no
//   program does on the same cores unless a neighbour slowed the plain threads;
// - a scaling pair never settled: its lone worker and its run never met the same load.

// Half a core: /proc/stat counts in ticks of 10 ms, which on the shortest measurement (a press of some
// 50 ms on 8 cores) leaves the figure about a quarter of a core either way; and a neighbour that takes
// half a core already delays a run that needs every core.
inline constexpr double BusyLoad = 0.5;

// The lone worker's fixed costs (its thread's start, its two hand-overs to the UI thread) overlap in a run
// of many, so a run on fully used cores comes out a little above them: 1.02 on one core is a real
// measurement. Only a speed-up clearly beyond the cores tells of a load that met the two unequally.
inline constexpr double AboveTheCoresMargin = 1.10;
inline bool AboveTheCores(double speedup, int cores)
{
    return speedup > AboveTheCoresMargin * cores;
}

// How far above the plain threads a figure may come out by the clocks' and the cores' own noise alone.
inline constexpr double AboveThePlainMargin = 1.03;

// Why the measurement was made beside busy neighbours; empty when it was quiet or its figures do not say.
QStringList BusyReasons(const RunReport::Measurement& measurement, int coresAllowed);

// The report's measurements made beside busy neighbours with the reasons, in the report's order; or those
// of the named ones.
struct BusyMeasurement {
    QString name;
    QStringList why;
};
std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report);
std::vector<BusyMeasurement> BusyMeasurements(const RunReport& report, const QStringList& names);

// "Press (1.2 cores busy with other work), Scaling/Presses:2 (2.5 cores busy with other work)".
QString BusyList(const std::vector<BusyMeasurement>& busy);

// What every verdict says in place of a figure measured beside busy neighbours.
inline constexpr const char* NotJudged = "not judged: measured beside busy neighbours";

// What busy neighbours do to the figures, after the list of those measured beside them.
inline constexpr const char* BusyEffect
    = "Other processes took cores these measurements needed: their times are longer, and their speed-ups and "
      "throughput lower, than this machine gives when quiet. Measure again on a quiet machine before comparing "
      "them with another run.";
