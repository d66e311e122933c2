#include "Comparison.h"

#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportFile.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace {

// 1 for the highest figure; runs without the figure stay unranked.
void Rank(std::vector<ComparedRun>& runs, double ComparedRun::*figure, int ComparedRun::*rank)
{
    std::vector<ComparedRun*> ranked;
    for (ComparedRun& run : runs)
        if (!std::isnan(run.*figure))
            ranked.push_back(&run);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [figure](const ComparedRun* a, const ComparedRun* b) { return a->*figure > b->*figure; });
    for (std::size_t place = 0; place < ranked.size(); ++place)
        ranked[place]->*rank = int(place) + 1;
}

QStringList Reasons(const RunReport& run, const RunReport& first)
{
    QStringList reasons;
    const QString version = run.Context(QStringLiteral("zenthoral_version"));
    const QString firstVersion = first.Context(QStringLiteral("zenthoral_version"));
    if (version != firstVersion)
        reasons << QStringLiteral("another program version (%1; the first run's %2)").arg(version, firstVersion);
    else if (run.Build() != first.Build())
        reasons << QStringLiteral("another build (compiler, flags, build type or Qt)");
    if (!run.Errors().empty())
        reasons << QStringLiteral("a wrong sum or a failed measurement");
    if (run.Repeats() < FewestRepeats)
        reasons << QStringLiteral("too few repeats (%1, fewer than %2)").arg(run.Repeats()).arg(FewestRepeats);
    const double load = run.LoadAtStart();
    if (!std::isnan(load) && run.CoresAllowed() > 0 && load > run.CoresAllowed())
        reasons << QStringLiteral("load average %1 at start, above its %2 core(s)")
                       .arg(QString::number(load, 'f', 2))
                       .arg(run.CoresAllowed());
    return reasons;
}

// Each worker count of the scaling section at which the run has a speed-up against the plain loop's,
// with its row's name.
std::map<int, QString> VsPlainRows(const RunReport& report)
{
    std::map<int, QString> rows;
    for (const RunReport::Measurement& row : report.Measurements()) {
        const double workers = report.Median(row.name, QLatin1String(ReportNames::Workers));
        if (row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)) && !std::isnan(workers)
            && report.Get(row.name, QLatin1String(ReportNames::VsPlain)))
            rows[int(std::lround(workers))] = row.name;
    }
    return rows;
}

} // namespace

std::optional<std::vector<ComparedRun>> LoadRuns(const QStringList& files, QString* error)
{
    std::vector<ComparedRun> runs;
    for (const QString& file : files) {
        auto report = LoadReportFile(file, error);
        if (!report)
            return std::nullopt;
        for (const ComparedRun& earlier : runs)
            if (earlier.report.Raw() == report->Raw()) {
                *error = QStringLiteral("%1: the same run as %2, given twice").arg(file, earlier.file);
                return std::nullopt;
            }
        ComparedRun run;
        run.file = file;
        run.label = QFileInfo(file).completeBaseName();
        run.report = std::move(*report);
        runs.push_back(std::move(run));
    }
    // Labels name the runs in tables and legends, so no two may be alike.
    for (ComparedRun& run : runs)
        if (std::count_if(runs.begin(), runs.end(), [&run](const ComparedRun& other) { return other.label == run.label; }) > 1)
            run.label = run.file;
    return runs;
}

void CompareRuns(std::vector<ComparedRun>& runs)
{
    for (ComparedRun& run : runs) {
        const double lone = run.report.Median(QLatin1String(ReportNames::LoneWorker), QStringLiteral("time"));
        run.perCore = 1000 / lone;
        for (const RunReport::Measurement& row : run.report.Measurements()) {
            if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
                continue;
            const double sumsPerSecond = run.report.Median(row.name, QLatin1String(ReportNames::Workers)) * 1000
                                         / run.report.Median(row.name, QStringLiteral("time"));
            if (!std::isnan(sumsPerSecond))
                run.wholeMachine = std::isnan(run.wholeMachine) ? sumsPerSecond : std::max(run.wholeMachine, sumsPerSecond);
        }
        run.allThreads = run.report.Median(QLatin1String(ReportNames::ThroughputAllThreads),
                                           QLatin1String(ReportNames::SumsPerSecond));
        run.notComparable = Reasons(run.report, runs.front().report);
    }
    const int workers = PlainWorkers(runs);
    for (ComparedRun& run : runs) {
        const std::map<int, QString> rows = VsPlainRows(run.report);
        if (const auto row = rows.find(workers); row != rows.end())
            run.vsPlain = run.report.Median(row->second, QLatin1String(ReportNames::VsPlain));
    }
    Rank(runs, &ComparedRun::perCore, &ComparedRun::perCoreRank);
    Rank(runs, &ComparedRun::wholeMachine, &ComparedRun::wholeMachineRank);
}

bool AnyAllThreads(const std::vector<ComparedRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const ComparedRun& run) { return !std::isnan(run.allThreads); });
}

QString LagLoad(const std::vector<ComparedRun>& runs)
{
    for (const char* load : {ReportNames::LagHundred, ReportNames::LagFourPerCore, ReportNames::LagOnePress})
        for (const ComparedRun& run : runs)
            if (run.report.Get(QLatin1String(load), QLatin1String(ReportNames::LagP99)))
                return QLatin1String(load);
    return {};
}

int PlainWorkers(const std::vector<ComparedRun>& runs)
{
    std::optional<std::set<int>> common;
    for (const ComparedRun& run : runs) {
        const std::map<int, QString> rows = VsPlainRows(run.report);
        if (rows.empty())
            continue;
        std::set<int> counts;
        for (const auto& [workers, row] : rows)
            if (!common || common->count(workers))
                counts.insert(workers);
        common = std::move(counts);
    }
    return common && !common->empty() ? *common->rbegin() : 0;
}

std::vector<Difference> CompareTwo(const RunReport& first, const RunReport& second)
{
    std::vector<Difference> differences;
    const auto add = [&](const QString& label, const QString& measurement, const QString& figure, int decimals) {
        const auto a = first.Get(measurement, figure);
        const auto b = second.Get(measurement, figure);
        if (!a || !b)
            return;
        QString verdict = QStringLiteral("no spread");
        if (a->HasSpread() && b->HasSpread())
            verdict = a->q3 < b->q1 || b->q3 < a->q1 ? QStringLiteral("differ") : QStringLiteral("within spread");
        differences.push_back({label, RunReport::Text(a, decimals), RunReport::Text(b, decimals), verdict});
    };
    add(QStringLiteral("ProcTime, ms"), QLatin1String(ReportNames::Press), QStringLiteral("time"), 1);
    add(QStringLiteral("lone worker, ms"), QLatin1String(ReportNames::LoneWorker), QStringLiteral("time"), 1);
    for (const RunReport::Measurement& row : first.Measurements()) {
        if (row.name.startsWith(QLatin1String(ReportNames::PressesPrefix))) {
            add(row.name + QStringLiteral(" speed-up"), row.name, QLatin1String(ReportNames::Speedup), 2);
            add(row.name + QStringLiteral(" vs plain"), row.name, QLatin1String(ReportNames::VsPlain), 2);
        } else if (row.name.startsWith(QLatin1String("Lag/"))) {
            add(row.name + QStringLiteral(" p99, ms"), row.name, QLatin1String(ReportNames::LagP99), 3);
        }
    }
    add(QStringLiteral("throughput, all threads, sums/s"), QLatin1String(ReportNames::ThroughputAllThreads),
        QLatin1String(ReportNames::SumsPerSecond), 2);
    return differences;
}

std::vector<QStringList> ComparisonRows(const std::vector<ComparedRun>& runs, RowOrder rowOrder)
{
    const QString lagLoad = LagLoad(runs);
    // The figures of the throughput and of the plain loop are left out where no run has them: reports of
    // versions that did not measure them.
    const bool anyAllThreads = AnyAllThreads(runs);
    const bool anyVsPlain
        = std::any_of(runs.begin(), runs.end(), [](const ComparedRun& run) { return !VsPlainRows(run.report).empty(); });
    const int plainWorkers = PlainWorkers(runs);
    QStringList header{QStringLiteral("run"), QStringLiteral("host"), QStringLiteral("cores"),
                       QStringLiteral("version"), QStringLiteral("per core, sums/s"), QStringLiteral("rank"),
                       QStringLiteral("whole machine, sums/s"), QStringLiteral("rank")};
    if (anyAllThreads)
        header << QStringLiteral("throughput, all threads, sums/s");
    if (anyVsPlain)
        header << (plainWorkers ? QStringLiteral("vs plain (%1 workers)").arg(plainWorkers)
                                : QStringLiteral("vs plain (no worker count in common)"));
    header << QStringLiteral("lag p99 (%1), ms").arg(lagLoad.isEmpty() ? QStringLiteral("-") : LagLoadLabel(lagLoad, 0, LagLabelLength::Short))
           << QStringLiteral("comparable");
    std::vector<QStringList> rows{header};
    std::vector<const ComparedRun*> order;
    for (const ComparedRun& run : runs)
        order.push_back(&run);
    // Ranked first, by the whole machine; the unranked after them, as given.
    if (rowOrder == RowOrder::Ranked)
        std::stable_sort(order.begin(), order.end(), [](const ComparedRun* a, const ComparedRun* b) {
            const int rankA = a->wholeMachineRank ? a->wholeMachineRank : INT_MAX;
            const int rankB = b->wholeMachineRank ? b->wholeMachineRank : INT_MAX;
            return rankA < rankB;
        });
    const auto number = [](double value, int decimals) {
        return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', decimals);
    };
    const auto rank = [](int place) { return place ? QString::number(place) : QStringLiteral("-"); };
    for (const ComparedRun* run : order) {
        QStringList row{run->label, run->report.Host(),
                        QStringLiteral("%1 (%2)").arg(run->report.CoresAllowed()).arg(run->report.Context(QStringLiteral("cpus"))),
                        run->report.Context(QStringLiteral("zenthoral_version")), number(run->perCore, 2),
                        rank(run->perCoreRank), number(run->wholeMachine, 2), rank(run->wholeMachineRank)};
        if (anyAllThreads)
            row << number(run->allThreads, 2);
        if (anyVsPlain)
            row << number(run->vsPlain, 2);
        row << (lagLoad.isEmpty() ? QStringLiteral("-")
                                  : RunReport::Text(run->report.Get(lagLoad, QLatin1String(ReportNames::LagP99)), 3))
            << (run->notComparable.isEmpty() ? QStringLiteral("yes")
                                             : QStringLiteral("no: ") + run->notComparable.join(QStringLiteral("; ")));
        rows.push_back(row);
    }
    return rows;
}

std::vector<QStringList> DifferenceRows(const std::vector<ComparedRun>& runs)
{
    if (runs.size() != 2)
        return {};
    std::vector<QStringList> rows{{QStringLiteral("figure"), runs[0].label, runs[1].label,
                                   QStringLiteral("beyond the spread")}};
    for (const Difference& difference : CompareTwo(runs[0].report, runs[1].report))
        rows.push_back({difference.figure, difference.first, difference.second, difference.verdict});
    return rows;
}
