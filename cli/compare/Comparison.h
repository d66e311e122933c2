#pragma once

#include "cli/report/RunReport.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

// What other processes did beside a run: each measurement's others' load on the allowed cores, the
// largest of them, and how many were measured beside busy neighbours. None measured in reports of
// versions before the others' load.
struct Neighbours {
    int measured = 0;
    int busy = 0;
    double largest = NAN;
};

// Runs of zenthoral-bench set side by side: each ranked by what one core does and by what the whole
// machine does, with the reasons a run cannot fairly be compared with the first one.
struct ComparedRun {
    QString file;
    QString label; // the file's name without .json: the host's name in a fleet run
    RunReport report;
    double perCore = NAN; // sums per second of a lone worker
    double wholeMachine = NAN; // sums per second of all the workers, at the best press count
    double wholeMachineWorkers = NAN; // the workers of that press count, named beside the figure
    double allThreads = NAN; // sums per second of the plain loop on all the allowed threads, for a fixed time
    double vsPlain = NAN; // the speed-up against the plain loop's, at PlainWorkers(runs) workers
    bool perCoreBusy = false; // measured beside busy neighbours: shown, marked, never ranked
    bool wholeMachineBusy = false;
    int perCoreRank = 0; // 1 the fastest; 0 unranked
    int wholeMachineRank = 0;
    Neighbours neighbours;
    QStringList notComparable;
};

// A run is compared only with as many repeats as this; fewer give no spread worth the name.
inline constexpr int FewestRepeats = 3;

// Reads the reports. On bad input: nullopt, and in error a message that names the file.
std::optional<std::vector<ComparedRun>> LoadRuns(const QStringList& files, QString* error);

// "a.json: the same run as b.json": one run given as two files.
QString SameRun(const QString& file, const QString& earlier);

// The figures, ranks and reasons, once all runs are loaded. Runs of another machine (host, processor or
// cores allowed) than the first are not comparable with it, unless compared across machines on purpose.
enum class Machines { Alike, Across };
void CompareRuns(std::vector<ComparedRun>& runs, Machines machines = Machines::Alike);

// Whether any run measured the throughput on all threads: reports of earlier versions did not.
bool AnyAllThreads(const std::vector<ComparedRun>& runs);

// The lag p99 at the heaviest load the run measured that the other runs measured too.
QString LagLoad(const std::vector<ComparedRun>& runs);

// The largest worker count at which each run that set its speed-up against the plain loop's did so; 0
// where none did, or where they have no count in common.
int PlainWorkers(const std::vector<ComparedRun>& runs);

// For two runs: each shared figure, which way and how far the second moved from the first, and the U
// test over their repeats. The headline figures are those a regression is judged on.
enum class Better { Higher, Lower };
// The figures a regression is judged on.
enum class Headline { None, PerCore, WholeMachine, Lag };
inline constexpr Headline Headlines[] = {Headline::PerCore, Headline::WholeMachine, Headline::Lag};
// "per core, sums/s", as the gate names a headline figure a run lacks.
QString HeadlineName(Headline headline);
// Whether the report holds the figure at all: at any press count, at any load that heads the lag.
bool Holds(const RunReport& report, Headline headline);
struct Difference {
    QString figure;
    QString first; // median [q1, q3]
    QString second;
    double firstMedian = NAN;
    double secondMedian = NAN;
    Better better = Better::Higher;
    double pValue = NAN; // NaN: too few repeats for the test
    int firstRepeats = 0;
    int secondRepeats = 0;
    Headline headline = Headline::None;
    bool speed = false; // sums per second or a time of the sums: its change reads "faster" or "slower"
    bool busy = false; // either side measured beside busy neighbours: shown, never judged
    bool firstBusy = false;
    bool secondBusy = false;
    bool absent = false; // either side's figure cannot be trusted: named, never judged
    // The second's median against the first's, in percent: +10 is 10 % higher.
    double ChangePercent() const { return (secondMedian / firstMedian - 1) * 100; }
    // How many times the first's median the second's is.
    double Ratio() const { return secondMedian / firstMedian; }
    // How much worse the second is, in percent of the first; below 0 where it is better.
    double WorsePercent() const { return better == Better::Higher ? -ChangePercent() : ChangePercent(); }
};
std::vector<Difference> CompareTwo(const RunReport& first, const RunReport& second);

// "better", "worse" or "same", by the medians; "worse, within noise" where the U test does not show it;
// "not tested (3 vs 3 repeats)" where it could not have shown it; NotJudged beside busy neighbours.
QString Direction(const Difference& difference);

// Beyond this many times (or below its inverse) a change reads as a factor, "10.4 × faster", since
// "+935 %" hides the tenfold.
inline constexpr double FactorBeyond = 2;

// The size of the move, without its sign: "4.2 %" or, beyond FactorBeyond, "10.4 ×".
QString ChangeSize(const Difference& difference);
// Which way the median moved, in the figure's words: "faster" or "slower" for a speed or a time of the
// sums, else "higher" or "lower"; "the same".
QString ChangeWord(const Difference& difference);
// The change column: "+4.2 %", or beyond FactorBeyond "10.4 × faster"; "-" where it has no size.
QString ChangeText(const Difference& difference);

// "not tested (3 vs 3 repeats)": the U test cannot reach p below SignificantBelow with these repeats.
QString NotTestedText(const Difference& difference);

// A p-value as the tables show it: four decimals, "< 0.0001" below them, "-" for none.
QString PValueText(double pValue);
// "p = 0.0004", "p < 0.0001": as a sentence gives it.
QString PValueSaid(double pValue);

// Below this p-value a difference counts as shown by the repeats.
inline constexpr double SignificantBelow = 0.05;

// Whether the U test, with so many repeats a side, cannot reach p below SignificantBelow at all (or had
// too few repeats to run): such a difference can never be shown by the repeats.
bool TooFewRepeats(const Difference& difference);

// What the difference columns mean, in one paragraph.
QString UTestNote();

// "0.12 at most, 0 of 12 busy": the largest others' load and the measurements beside busy neighbours.
QString NeighboursText(const Neighbours& neighbours);

// The comparison as rows, header first: the text table and the page show the same. Ranked: the best
// whole-machine figure first; given: as the runs came, for a history, oldest first.
enum class RowOrder { Ranked, Given };
std::vector<QStringList> ComparisonRows(const std::vector<ComparedRun>& runs, RowOrder order);
// The differences' rows: their "gate" column marks the headline figures, those --fail-on-regression judges.
std::vector<QStringList> DifferenceRows(const std::vector<ComparedRun>& runs);
