/*
 * Turns compared runs into one indented JSON document. CompareJson builds an array of run objects,
 * an array of differences and an array of failed hosts, then joins them with the verdict lines
 * under a single root object. The small helpers above it decide how a C++ value without meaning in
 * JSON, such as a NaN, an unset rank or no headline, becomes null, so its key is still written.
 */
#include "CompareJson.h"

#include "cli/compare/CompareVerdict.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// JSON has no NaN nor infinity: a figure without a value is null.
QJsonValue Number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue Rank(int rank)
{
    // Ranks count from 1, so 0 or less means the run has no rank: 1 is written as 1, 0 as null.
    return rank > 0 ? QJsonValue(rank) : QJsonValue(QJsonValue::Null);
}

QJsonValue HeadlineKey(Headline headline)
{
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a headline is added; until it has a key it would come out as null.
    switch (headline) {
    case Headline::PerCore:
        return QStringLiteral("per_core");
    case Headline::WholeMachine:
        return QStringLiteral("whole_machine");
    case Headline::Lag:
        return QStringLiteral("lag_p99");
    case Headline::None:
        break;
    }
    return QJsonValue::Null;
}

QJsonObject RunObject(const ComparedRun& run)
{
    // The flag "comparable" is derived from the list of reasons, so the two cannot disagree: an
    // empty list gives true.
    return QJsonObject{
        {QStringLiteral("file"), run.file},
        {QStringLiteral("label"), run.label},
        {QStringLiteral("host"), run.report.Host()},
        {QStringLiteral("per_core_sums_per_second"), Number(run.perCore)},
        {QStringLiteral("per_core_rank"), Rank(run.perCoreRank)},
        {QStringLiteral("per_core_busy"), run.perCoreBusy},
        {QStringLiteral("whole_machine_sums_per_second"), Number(run.wholeMachine)},
        {QStringLiteral("whole_machine_workers"), Number(run.wholeMachineWorkers)},
        {QStringLiteral("whole_machine_rank"), Rank(run.wholeMachineRank)},
        {QStringLiteral("whole_machine_busy"), run.wholeMachineBusy},
        {QStringLiteral("throughput_all_threads_sums_per_second"), Number(run.allThreads)},
        {QStringLiteral("vs_plain"), Number(run.vsPlain)},
        {QStringLiteral("comparable"), run.notComparable.isEmpty()},
        {QStringLiteral("not_comparable"), QJsonArray::fromStringList(run.notComparable)},
    };
}

QJsonObject DifferenceObject(const Difference& difference)
{
    // An absent or busy figure is neither tested nor significant, whatever its p. With p 0.001 and
    // busy set, "p_value" still holds 0.001 while "tested" and "significant" are both false. A
    // script must therefore read "significant" and not compare p itself.
    const bool judged = !difference.absent && !difference.busy;
    return QJsonObject{
        {QStringLiteral("figure"), difference.figure},
        {QStringLiteral("headline"), HeadlineKey(difference.headline)},
        {QStringLiteral("better"), difference.better == Better::Higher ? QStringLiteral("higher") : QStringLiteral("lower")},
        {QStringLiteral("first_median"), Number(difference.firstMedian)},
        {QStringLiteral("second_median"), Number(difference.secondMedian)},
        {QStringLiteral("first"), difference.first},
        {QStringLiteral("second"), difference.second},
        {QStringLiteral("change_percent"), Number(difference.ChangePercent())},
        {QStringLiteral("ratio"), Number(difference.Ratio())},
        {QStringLiteral("change"), ChangeText(difference)},
        {QStringLiteral("direction"), Direction(difference)},
        {QStringLiteral("p_value"), Number(difference.pValue)},
        {QStringLiteral("first_repeats"), difference.firstRepeats},
        {QStringLiteral("second_repeats"), difference.secondRepeats},
        {QStringLiteral("tested"), judged && !TooFewRepeats(difference)},
        {QStringLiteral("significant"), judged && !TooFewRepeats(difference) && difference.pValue < SignificantBelow},
        {QStringLiteral("busy"), difference.busy},
        {QStringLiteral("absent"), difference.absent},
    };
}

} // namespace

QByteArray CompareJson(const std::vector<ComparedRun>& runs, const std::vector<FailedHost>& failed)
{
    QJsonArray shown;
    for (const ComparedRun& run : runs)
        shown.append(RunObject(run));
    QJsonArray differences;
    // Differences need exactly two runs, and their order matters: runs[0] is the "first" side. For
    // one run or three the array stays empty, but its key is still written.
    if (runs.size() == 2)
        for (const Difference& difference : CompareTwo(runs[0].report, runs[1].report))
            differences.append(DifferenceObject(difference));
    QJsonArray failedHosts;
    for (const FailedHost& host : failed)
        failedHosts.append(QJsonObject{{QStringLiteral("name"), host.name}, {QStringLiteral("reason"), host.reason}});
    const QJsonObject comparison{
        {QStringLiteral("verdict"), QJsonArray::fromStringList(VerdictLines(runs))},
        {QStringLiteral("significance_level"), SignificantBelow},
        {QStringLiteral("runs"), shown},
        {QStringLiteral("differences"), differences},
        {QStringLiteral("failed_hosts"), failedHosts},
    };
    // QJsonObject keeps its keys sorted, so the text lists them by name and not in the order
    // written above; arrays keep their order.
    return QJsonDocument(comparison).toJson(QJsonDocument::Indented);
}
