#pragma once

#include "cli/report/RunReport.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

// Runs of zenthoral-bench set side by side: each ranked by what one core does and by what the whole
// machine does, with the reasons a run cannot fairly be compared with the first one.
struct ComparedRun {
    QString file;
    QString label; // the file's name without .json: the host's name in a fleet run
    RunReport report;
    double perCore = NAN; // sums per second of a lone worker
    double wholeMachine = NAN; // sums per second of all the workers, at the best press count
    double allThreads = NAN; // sums per second of the plain loop on all the allowed threads, for a fixed time
    double vsPlain = NAN; // the speed-up against the plain loop's, at PlainWorkers(runs) workers
    int perCoreRank = 0; // 1 the fastest; 0 unranked
    int wholeMachineRank = 0;
    QStringList notComparable;
};

// A run is compared only with as many repeats as this; fewer give no spread worth the name.
inline constexpr int FewestRepeats = 3;

// Reads the reports. On bad input: nullopt, and in error a message that names the file.
std::optional<std::vector<ComparedRun>> LoadRuns(const QStringList& files, QString* error);

// The figures, ranks and reasons, once all runs are loaded.
void CompareRuns(std::vector<ComparedRun>& runs);

// Whether any run measured the throughput on all threads: reports of earlier versions did not.
bool AnyAllThreads(const std::vector<ComparedRun>& runs);

// The lag p99 at the heaviest load the run measured that the other runs measured too.
QString LagLoad(const std::vector<ComparedRun>& runs);

// The largest worker count at which each run that set its speed-up against the plain loop's did so; 0
// where none did, or where they have no count in common.
int PlainWorkers(const std::vector<ComparedRun>& runs);

// For two runs: each shared figure, and whether the two differ beyond their spread.
struct Difference {
    QString figure;
    QString first;
    QString second;
    QString verdict; // "differ", "within spread", "no spread"
};
std::vector<Difference> CompareTwo(const RunReport& first, const RunReport& second);

// The comparison as rows, header first: the text table and the page show the same. Ranked: the best
// whole-machine figure first; given: as the runs came, for a history, oldest first.
enum class RowOrder { Ranked, Given };
std::vector<QStringList> ComparisonRows(const std::vector<ComparedRun>& runs, RowOrder order);
std::vector<QStringList> DifferenceRows(const std::vector<ComparedRun>& runs);
