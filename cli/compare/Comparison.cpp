#include "Comparison.h"

#include "cli/compare/History.h"
#include "cli/compare/MannWhitney.h"
#include "cli/report/BusyNeighbours.h"
#include "cli/report/FloorRatio.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportFile.h"
#include "cli/report/ReportTime.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

namespace {

// 1 for the highest figure. Runs without the figure stay unranked, and so do runs with a wrong sum or a failed
// measurement: their speed is not that of the program working, and a fleet's fastest wrong host is no winner.
// A figure measured beside busy neighbours is shown, marked, but never ranked: it says what the neighbours
// left of the machine.
void Rank(std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*busy, int ComparedRun::*rank)
{
    std::vector<ComparedRun*> ranked;
    for (ComparedRun& run : runs)
        if (std::isfinite(run.*figure) && !(run.*busy) && run.report.Errors().empty())
            ranked.push_back(&run);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [figure](const ComparedRun* a, const ComparedRun* b) { return a->*figure > b->*figure; });
    // Equal figures share a rank; the next figure's rank counts every run above it (1, 1, 3).
    for (std::size_t place = 0; place < ranked.size(); ++place)
        ranked[place]->*rank = place > 0 && ranked[place]->*figure == ranked[place - 1]->*figure ? ranked[place - 1]->*rank
                                                                                                 : int(place) + 1;
}

Neighbours NeighboursOf(const RunReport& report)
{
    Neighbours neighbours;
    for (const RunReport::Measurement& row : report.Measurements()) {
        const double load = report.Median(row.name, QLatin1String(ReportNames::OthersLoad));
        // Busy by a speed-up beyond the cores counts even where the load was not measured.
        if (std::isnan(load) && !row.Busy())
            continue;
        ++neighbours.measured;
        neighbours.busy += row.Busy() ? 1 : 0;
        if (!std::isnan(load))
            neighbours.largest = std::isnan(neighbours.largest) ? load : std::max(neighbours.largest, load);
    }
    return neighbours;
}

QStringList Reasons(const ComparedRun& run, const RunReport& first, Machines machines)
{
    QStringList reasons;
    const QString version = run.report.Context(QLatin1String(ReportNames::ContextKey::Version));
    const QString firstVersion = first.Context(QLatin1String(ReportNames::ContextKey::Version));
    if (version != firstVersion)
        reasons << QStringLiteral("another program version (%1; the first run's %2)").arg(version, firstVersion);
    else if (run.report.Build() != first.Build())
        reasons << QStringLiteral("another build (compiler, flags, build type or Qt)");
    // A faster machine is no improvement of the program, nor a slower one its regression.
    if (const QStringList machine = run.report.MachineDifferences(first); machines == Machines::Alike && !machine.isEmpty())
        reasons << QStringLiteral("another machine than the first run's (%1); --across-machines compares them all the same")
                       .arg(machine.join(QStringLiteral("; ")));
    if (!run.report.Errors().empty())
        reasons << QStringLiteral("a wrong sum or a failed measurement");
    // Figures whose repeats cannot be trusted are absent, with the first of them named.
    QStringList absent;
    for (const RunReport::Measurement& row : run.report.Measurements())
        for (const auto& [figure, why] : row.rejected)
            absent << QStringLiteral("%1 %2: %3").arg(row.name, figure, why);
    if (!absent.isEmpty())
        reasons << QStringLiteral("%1 absent (%2%3)")
                       .arg(absent.size() == 1 ? QStringLiteral("a figure") : QStringLiteral("%1 figures").arg(absent.size()),
                            absent.front(), absent.size() > 1 ? QStringLiteral(", ...") : QString());
    if (run.report.Repeats() < FewestRepeats)
        reasons << QStringLiteral("too few repeats (%1, fewer than %2)").arg(run.report.Repeats()).arg(FewestRepeats);
    // Judged on what each measurement met, not on the load average at the start, which lags by a minute.
    if (run.neighbours.busy > 0)
        reasons << QStringLiteral("%1 of %2 measurements beside busy neighbours%3")
                       .arg(run.neighbours.busy)
                       .arg(run.neighbours.measured)
                       .arg(std::isnan(run.neighbours.largest) ? QString()
                                                               : QStringLiteral(" (others' load up to %1 cores)")
                                                                     .arg(QString::number(run.neighbours.largest, 'f', 2)));
    return reasons;
}

// Each worker count of the scaling section at which the run has a speed-up against the plain loop's,
// with its row's name.
std::map<int, QString> VsPlainRows(const RunReport& report)
{
    // Keyed by workers, not by presses: where two press counts ran with equally many workers, the
    // later row replaces the earlier. Being a map, it is also sorted by worker count.
    std::map<int, QString> rows;
    for (const RunReport::Measurement& row : report.Measurements()) {
        const double workers = report.Median(row.name, QLatin1String(ReportNames::Workers));
        // NaN is ruled out here because the rounding below has no defined result for it.
        if (row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)) && !std::isnan(workers)
            && report.Get(row.name, QLatin1String(ReportNames::VsPlain)))
            rows[int(std::lround(workers))] = row.name;
    }
    return rows;
}

// The loads whose lag heads a comparison, the heaviest first.
constexpr const char* HeadlineLagLoads[] = {ReportNames::LagHundred, ReportNames::LagFourPerCore, ReportNames::LagOnePress};

// What turns a press count's time in ms into the whole machine's sums per second: 1000 x the workers
// that ran at once, in this report.
double SumsScale(const RunReport& report, const QString& row)
{
    return 1000 * report.Median(row, QLatin1String(ReportNames::Workers)); // NaN without the worker count
}

// The whole machine's sums per second at one press count, each report by its own worker count.
double SumsPerSecond(const RunReport& report, const QString& row)
{
    return SumsScale(report, row) / report.Median(row, QLatin1String(ReportNames::Time));
}

// Where a figure of the comparison is read: a measurement's time ("time", in ms) or counter; or its time
// as sums per second, of one worker or of all the press count's workers.
struct FigureSource {
    // No leaves the value as it was read. The other two turn a time into a rate and so expect the
    // counter to be "time".
    enum class Sums { No, OneWorker, AllWorkers };
    QString measurement;
    QString counter;
    Sums sums = Sums::No;
    double Scale(const RunReport& report) const
    {
        // The 0 is not a usable scale: FigureOf and Samples look at sums first and leave the scale
        // alone when it is No.
        return sums == Sums::AllWorkers ? SumsScale(report, measurement) : sums == Sums::OneWorker ? 1000 : 0;
    }
};

// Why a figure of the comparison is absent from the report though it holds the measurement: its samples
// cannot be trusted, or (as sums per second) the worker count they are counted on is missing.
QString Absent(const RunReport& report, const FigureSource& source)
{
    if (!report.Find(source.measurement))
        return {};
    if (QString why = report.Rejected(source.measurement, source.counter); !why.isEmpty())
        return why;
    if (source.sums == FigureSource::Sums::AllWorkers && report.Get(source.measurement, source.counter)
        && !std::isfinite(source.Scale(report)))
        return QStringLiteral("no worker count (%1) to count its sums on").arg(QLatin1String(ReportNames::Workers));
    return {};
}

// The figure over the repeats; as sums per second the quartiles change places.
std::optional<RunReport::Figure> FigureOf(const RunReport& report, const FigureSource& source)
{
    auto figure = report.Get(source.measurement, source.counter);
    const double scale = source.Scale(report);
    if (!figure || source.sums == FigureSource::Sums::No)
        return figure;
    if (!std::isfinite(scale))
        return std::nullopt;
    RunReport::Figure sums = *figure;
    sums.median = scale / figure->median;
    sums.q1 = scale / figure->q3;
    sums.q3 = scale / figure->q1;
    return sums;
}

// Each repeat's value, for the U test: the model's checked samples, every one finite and, as sums per
// second, above 0.
std::vector<double> Samples(const RunReport& report, const FigureSource& source)
{
    std::vector<double> values = report.Samples(source.measurement, source.counter);
    if (source.sums == FigureSource::Sums::No)
        return values;
    const double scale = source.Scale(report);
    if (!std::isfinite(scale))
        return {};
    for (double& value : values)
        value = scale / value;
    return values;
}

// The whole machine's figure of two runs is compared at one press count: the one at which the first did
// the most, of those both measured.
QString BestPressRow(const RunReport& first, const RunReport& second)
{
    QString best;
    double most = 0;
    for (const RunReport::Measurement& row : first.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)) || !second.Find(row.name))
            continue;
        // A press count the first has no figure of still heads the comparison where it is the only one, so
        // that the gate names why it is absent.
        if (best.isEmpty())
            best = row.name;
        const double sumsPerSecond = SumsPerSecond(first, row.name);
        if (sumsPerSecond > most) {
            most = sumsPerSecond;
            best = row.name;
        }
    }
    return best;
}

// Whether the report holds the load's p99, present or absent with its reason.
bool HasLagP99(const RunReport& report, const QString& load)
{
    return report.Get(load, QLatin1String(ReportNames::LagP99))
           || !report.Rejected(load, QLatin1String(ReportNames::LagP99)).isEmpty();
}

// The heaviest of the loads that head the lag for which measured(load) holds; empty for none.
template <typename Measured>
QString HeaviestLagLoad(Measured measured)
{
    // The first hit is the answer, so the order of HeadlineLagLoads decides which load counts as
    // the heaviest.
    for (const char* load : HeadlineLagLoads)
        if (measured(QLatin1String(load)))
            return QLatin1String(load);
    return {};
}

// The UI thread's lag that heads a comparison: at the heaviest load of those both runs measured.
QString HeadlineLag(const RunReport& first, const RunReport& second)
{
    // Both runs must have the load, since lags at different loads say nothing about which run is
    // better. LagLoad is looser and asks for one run that has it.
    return HeaviestLagLoad([&](const QString& load) { return HasLagP99(first, load) && HasLagP99(second, load); });
}

} // namespace

std::optional<std::vector<ComparedRun>> LoadRuns(const QStringList& files, QString* error)
{
    std::vector<ComparedRun> runs;
    for (const QString& file : files) {
        auto report = LoadReportFile(file, ReportSource::Named, error);
        if (!report)
            return std::nullopt;
        for (const ComparedRun& earlier : runs)
            if (earlier.report.Raw() == report->Raw()) {
                *error = SameRun(file, earlier.file) + QStringLiteral(", given twice");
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

QString SameRun(const QString& file, const QString& earlier)
{
    return QStringLiteral("%1: the same run as %2").arg(file, earlier);
}

void CompareRuns(std::vector<ComparedRun>& runs, Machines machines)
{
    for (ComparedRun& run : runs) {
        const QString lone = QLatin1String(ReportNames::LoneWorker);
        run.perCore = 1000 / run.report.Median(lone, QLatin1String(ReportNames::Time));
        run.perCoreBusy = std::isfinite(run.perCore) && run.report.Busy(lone);
        // The best press count measured beside quiet neighbours; only where none was, the best busy one.
        for (const bool busy : {false, true}) {
            for (const RunReport::Measurement& row : run.report.Measurements()) {
                if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)) || row.Busy() != busy)
                    continue;
                const double sumsPerSecond = SumsPerSecond(run.report, row.name);
                if (std::isfinite(sumsPerSecond) && !(run.wholeMachine >= sumsPerSecond)) {
                    run.wholeMachine = sumsPerSecond;
                    run.wholeMachineWorkers = run.report.Median(row.name, QLatin1String(ReportNames::Workers));
                }
            }
            if (!std::isnan(run.wholeMachine)) {
                run.wholeMachineBusy = busy;
                break;
            }
        }
        run.allThreads = run.report.Median(QLatin1String(ReportNames::ThroughputAllThreads),
                                           QLatin1String(ReportNames::SumsPerSecond));
        run.neighbours = NeighboursOf(run.report);
        run.notComparable = Reasons(run, runs.front().report, machines);
    }
    const int workers = PlainWorkers(runs);
    for (ComparedRun& run : runs) {
        const std::map<int, QString> rows = VsPlainRows(run.report);
        if (const auto row = rows.find(workers); row != rows.end())
            run.vsPlain = run.report.Median(row->second, QLatin1String(ReportNames::VsPlain));
    }
    Rank(runs, &ComparedRun::perCore, &ComparedRun::perCoreBusy, &ComparedRun::perCoreRank);
    Rank(runs, &ComparedRun::wholeMachine, &ComparedRun::wholeMachineBusy, &ComparedRun::wholeMachineRank);
}

bool AnyAllThreads(const std::vector<ComparedRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const ComparedRun& run) { return !std::isnan(run.allThreads); });
}

// One run with the load is enough, so the column can hold dashes: if one run measured the heaviest
// load and another just a lighter one, the second shows none.
QString LagLoad(const std::vector<ComparedRun>& runs)
{
    return HeaviestLagLoad([&](const QString& load) {
        return std::any_of(runs.begin(), runs.end(), [&](const ComparedRun& run) { return HasLagP99(run.report, load); });
    });
}

// CompareTwo uses the per-core name as it stands, but words the other two itself, to add the
// worker count or the load.
QString HeadlineName(Headline headline)
{
    switch (headline) {
    case Headline::PerCore:
        return QStringLiteral("per core, sums/s");
    case Headline::WholeMachine:
        return QStringLiteral("whole machine, sums/s");
    case Headline::Lag:
        return QStringLiteral("UI thread's lag p99, ms");
    case Headline::None:
        break;
    }
    return {};
}

bool Holds(const RunReport& report, Headline headline)
{
    switch (headline) {
    case Headline::PerCore:
        return report.Find(QLatin1String(ReportNames::LoneWorker));
    case Headline::WholeMachine: {
        const auto& rows = report.Measurements();
        return std::any_of(rows.begin(), rows.end(), [&](const RunReport::Measurement& row) {
            return row.name.startsWith(QLatin1String(ReportNames::PressesPrefix));
        });
    }
    case Headline::Lag:
        return !HeaviestLagLoad([&](const QString& load) { return HasLagP99(report, load); }).isEmpty();
    case Headline::None:
        break;
    }
    return false;
}

int PlainWorkers(const std::vector<ComparedRun>& runs)
{
    // Unset until a run with plain-loop rows is met, which keeps "none seen yet" apart from
    // "nothing in common".
    std::optional<std::set<int>> common;
    for (const ComparedRun& run : runs) {
        const std::map<int, QString> rows = VsPlainRows(run.report);
        // A run without these rows is passed over; counting it would empty the common set for the
        // others.
        if (rows.empty())
            continue;
        std::set<int> counts;
        // The first such run contributes all its counts, a later one just those still in common:
        // {1, 2, 4, 8} and then {1, 2, 4, 6} leave {1, 2, 4}. Once empty, the set stays empty.
        for (const auto& [workers, row] : rows)
            if (!common || common->count(workers))
                counts.insert(workers);
        common = std::move(counts);
    }
    // The set is sorted, so its last element is the largest shared count, 4 in that example.
    return common && !common->empty() ? *common->rbegin() : 0;
}

std::vector<Difference> CompareTwo(const RunReport& first, const RunReport& second)
{
    std::vector<Difference> differences;
    const QString time = QLatin1String(ReportNames::Time);
    const auto add = [&](const QString& label, const FigureSource& source, int decimals, Better better,
                         Headline headline = Headline::None) {
        const auto a = FigureOf(first, source);
        const auto b = FigureOf(second, source);
        const QString whyNotA = Absent(first, source);
        const QString whyNotB = Absent(second, source);
        // A figure a side holds but cannot be trusted is shown as absent, with the reason, and never judged.
        if ((!a && whyNotA.isEmpty()) || (!b && whyNotB.isEmpty()))
            return;
        Difference difference{label,
                              whyNotA.isEmpty() ? RunReport::Text(a, decimals) : QStringLiteral("absent: ") + whyNotA,
                              whyNotB.isEmpty() ? RunReport::Text(b, decimals) : QStringLiteral("absent: ") + whyNotB,
                              a ? a->median : NAN,
                              b ? b->median : NAN,
                              better};
        difference.absent = !whyNotA.isEmpty() || !whyNotB.isEmpty();
        difference.firstBusy = first.Busy(source.measurement);
        difference.secondBusy = second.Busy(source.measurement);
        difference.busy = difference.firstBusy || difference.secondBusy;
        difference.speed = source.sums != FigureSource::Sums::No
                           || (source.counter == time && !source.measurement.startsWith(QLatin1String(ReportNames::LagPrefix)));
        const std::vector<double> firstSamples = Samples(first, source);
        const std::vector<double> secondSamples = Samples(second, source);
        difference.firstRepeats = int(firstSamples.size());
        difference.secondRepeats = int(secondSamples.size());
        if (std::min(difference.firstRepeats, difference.secondRepeats) >= UTestFewestRepeats)
            difference.pValue = MannWhitneyPValue(firstSamples, secondSamples);
        difference.headline = headline;
        differences.push_back(difference);
    };
    // The headline figures first: those a regression is judged on.
    add(HeadlineName(Headline::PerCore), {QLatin1String(ReportNames::LoneWorker), time, FigureSource::Sums::OneWorker}, 2,
        Better::Higher, Headline::PerCore);
    if (const QString row = BestPressRow(first, second); !row.isEmpty()) {
        const double workers = first.Median(row, QLatin1String(ReportNames::Workers));
        const double secondWorkers = second.Median(row, QLatin1String(ReportNames::Workers));
        const auto count = [](double workers) {
            return std::isfinite(workers) ? QString::number(workers) : QStringLiteral("?");
        };
        const QString counts = workers == secondWorkers ? count(workers)
                                                        : QStringLiteral("%1 and %2").arg(count(workers), count(secondWorkers));
        add(QStringLiteral("whole machine (%1 workers, %2 presses), sums/s")
                .arg(counts, row.mid(int(std::strlen(ReportNames::PressesPrefix)))),
            {row, time, FigureSource::Sums::AllWorkers}, 2, Better::Higher, Headline::WholeMachine);
    }
    const QString headlineLag = HeadlineLag(first, second);
    if (!headlineLag.isEmpty())
        add(QStringLiteral("UI thread's lag p99 (%1), ms").arg(LagLoadLabel(headlineLag, 0, LagLabelLength::Short)),
            {headlineLag, QLatin1String(ReportNames::LagP99)}, 3, Better::Lower, Headline::Lag);
    add(QStringLiteral("ProcTime, ms"), {QLatin1String(ReportNames::Press), time}, 1, Better::Lower);
    add(QStringLiteral("lone worker, ms"), {QLatin1String(ReportNames::LoneWorker), time}, 1, Better::Lower);
    for (const RunReport::Measurement& row : first.Measurements()) {
        if (row.name.startsWith(QLatin1String(ReportNames::PressesPrefix))) {
            add(row.name + QStringLiteral(" speed-up"), {row.name, QLatin1String(ReportNames::Speedup)}, 2, Better::Higher);
            add(row.name + QStringLiteral(" vs plain"), {row.name, QLatin1String(ReportNames::VsPlain)}, 2, Better::Higher);
        } else if (row.name.startsWith(QLatin1String(ReportNames::LagPrefix)) && row.name != headlineLag) {
            add(row.name + QStringLiteral(" p99, ms"), {row.name, QLatin1String(ReportNames::LagP99)}, 3, Better::Lower);
        }
    }
    add(QStringLiteral("throughput, all threads, sums/s"),
        {QLatin1String(ReportNames::ThroughputAllThreads), QLatin1String(ReportNames::SumsPerSecond)}, 2, Better::Higher);
    return differences;
}

QString Direction(const Difference& difference)
{
    if (difference.absent)
        return QStringLiteral("not judged: a figure is absent");
    if (difference.busy)
        return QLatin1String(NotJudged);
    if (difference.secondMedian == difference.firstMedian)
        return QStringLiteral("same");
    // Repeats that could not have shown a change did not test it: "within noise" would claim they did.
    if (TooFewRepeats(difference))
        return NotTestedText(difference);
    QString direction = difference.WorsePercent() > 0 ? QStringLiteral("worse") : QStringLiteral("better");
    // The direction stays visible, but a move the repeats do not show is not called a change.
    if (!(difference.pValue < SignificantBelow))
        return direction + QStringLiteral(", within noise");
    return direction;
}

QString NotTestedText(const Difference& difference)
{
    return QStringLiteral("not tested (%1 vs %2 repeats)").arg(difference.firstRepeats).arg(difference.secondRepeats);
}

namespace {

bool AsFactor(double ratio)
{
    return ratio > FactorBeyond || ratio < 1 / FactorBeyond;
}

} // namespace

QString ChangeSize(const Difference& difference)
{
    const double ratio = difference.Ratio();
    if (!std::isfinite(ratio) || ratio <= 0)
        return QStringLiteral("-");
    if (AsFactor(ratio))
        return QString::number(std::max(ratio, 1 / ratio), 'f', 1) + QStringLiteral(" \u00d7");
    return QString::number(std::abs(difference.ChangePercent()), 'f', 1) + QStringLiteral(" %");
}

QString ChangeWord(const Difference& difference)
{
    const double ratio = difference.Ratio();
    if (ratio == 1)
        return QStringLiteral("the same");
    const bool higher = ratio > 1;
    if (!difference.speed)
        return higher ? QStringLiteral("higher") : QStringLiteral("lower");
    // A speed is faster higher, a time faster lower.
    return higher == (difference.better == Better::Higher) ? QStringLiteral("faster") : QStringLiteral("slower");
}

QString ChangeText(const Difference& difference)
{
    const double ratio = difference.Ratio();
    if (!std::isfinite(ratio) || ratio <= 0)
        return QStringLiteral("-");
    if (AsFactor(ratio))
        return ChangeSize(difference) + QLatin1Char(' ') + ChangeWord(difference);
    return QString::asprintf("%+.1f %%", difference.ChangePercent());
}

QString PValueSaid(double pValue)
{
    const QString text = PValueText(pValue);
    return text.startsWith(QLatin1Char('<')) ? QStringLiteral("p ") + text : QStringLiteral("p = ") + text;
}

QString PValueText(double pValue)
{
    // NaN stands for a test that was not made.
    if (std::isnan(pValue))
        return QStringLiteral("-");
    if (pValue < 0.0001)
        return QStringLiteral("< 0.0001"); // four decimals would say 0.0000
    return QString::number(pValue, 'f', 4);
}

bool TooFewRepeats(const Difference& difference)
{
    return std::isnan(difference.pValue)
           || SmallestPValue(difference.firstRepeats, difference.secondRepeats) >= SignificantBelow;
}

QString NeighboursText(const Neighbours& neighbours)
{
    if (neighbours.measured == 0)
        return QStringLiteral("not measured");
    if (std::isnan(neighbours.largest))
        return QStringLiteral("%1 of %2 busy").arg(neighbours.busy).arg(neighbours.measured);
    return QStringLiteral("%1 at most, %2 of %3 busy")
        .arg(QString::number(neighbours.largest, 'f', 2))
        .arg(neighbours.busy)
        .arg(neighbours.measured);
}

std::vector<QStringList> ComparisonRows(const std::vector<ComparedRun>& runs, RowOrder rowOrder)
{
    const QString lagLoad = LagLoad(runs);
    // The figures of the throughput and of the plain loop are left out where no run has them: reports of
    // versions that did not measure them.
    const bool anyAllThreads = AnyAllThreads(runs);
    const bool anyVsPlain = std::any_of(runs.begin(), runs.end(),
                                        [](const ComparedRun& run) { return !VsPlainRows(run.report).empty(); });
    const int plainWorkers = PlainWorkers(runs);
    // The program's lag over this machine's own floor, where a run measured the floor beside it.
    const auto floorRatio = [&lagLoad](const ComparedRun& run) {
        return run.report.Get(lagLoad, QLatin1String(ReportNames::Floor::P99VsFloor));
    };
    const bool anyFloor = !lagLoad.isEmpty() && std::any_of(runs.begin(), runs.end(), [&](const ComparedRun& run) {
        return floorRatio(run).has_value();
    });
    QStringList header{QStringLiteral("run"),
                       QStringLiteral("host"),
                       QStringLiteral("cores"),
                       QStringLiteral("version"),
                       QStringLiteral("per core, sums/s"),
                       QStringLiteral("rank"),
                       QStringLiteral("whole machine at its best press count, sums/s"),
                       QStringLiteral("rank")};
    if (anyAllThreads)
        header << QStringLiteral("throughput, all threads, sums/s");
    if (anyVsPlain)
        header << (plainWorkers ? QStringLiteral("vs plain (%1 workers)").arg(plainWorkers)
                                : QStringLiteral("vs plain (no worker count in common)"));
    header << QStringLiteral("lag p99 (%1), ms")
                  .arg(lagLoad.isEmpty() ? QStringLiteral("-") : LagLoadLabel(lagLoad, 0, LagLabelLength::Short));
    if (anyFloor)
        header << QStringLiteral("lag p99 over the machine's floor");
    header << QStringLiteral("neighbours' load, cores") << QStringLiteral("comparable");
    // A history numbers its runs, as its charts do, and says when each ran.
    if (rowOrder == RowOrder::Given) {
        header.insert(0, QStringLiteral("#"));
        header.insert(2, QStringLiteral("ran, UTC"));
    }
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
    // Each run's best press count differs: the figure says at how many workers it was reached.
    const auto workersAt = [](double workers) {
        return std::isfinite(workers) ? QStringLiteral(" (%1 workers)").arg(workers) : QString();
    };
    // A figure beside busy neighbours stays visible, marked, and unranked.
    const auto busyMark = [](bool busy) { return busy ? QStringLiteral(" (busy)") : QString(); };
    for (const ComparedRun* run : order) {
        QStringList row{run->label,
                        run->report.Host(),
                        QStringLiteral("%1 (%2)")
                            .arg(run->report.CoresAllowed())
                            .arg(run->report.Context(QLatin1String(ReportNames::ContextKey::Cpus))),
                        run->report.Context(QLatin1String(ReportNames::ContextKey::Version)),
                        number(run->perCore, 2) + busyMark(run->perCoreBusy),
                        rank(run->perCoreRank),
                        number(run->wholeMachine, 2) + workersAt(run->wholeMachineWorkers) + busyMark(run->wholeMachineBusy),
                        rank(run->wholeMachineRank)};
        if (anyAllThreads)
            row << number(run->allThreads, 2);
        if (anyVsPlain)
            row << number(run->vsPlain, 2);
        if (rowOrder == RowOrder::Given) {
            const auto instant = RunInstant(run->report);
            row.insert(0, QString::number(run - runs.data() + 1));
            row.insert(2, instant ? instant->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  : QStringLiteral("%1 (%2)").arg(run->report.Date(),
                                                                  ReadReportTime(run->report.Date()).ShortProblem()));
        }
        row << (lagLoad.isEmpty() ? QStringLiteral("-")
                                  : RunReport::Text(run->report.Get(lagLoad, QLatin1String(ReportNames::LagP99)), 3)
                                        + busyMark(run->report.Busy(lagLoad)));
        if (anyFloor)
            row << FloorRatioNotShown(run->report, lagLoad, ReportNames::Floor::P99VsFloor)
                       .value_or(RunReport::Text(floorRatio(*run), 1));
        row << NeighboursText(run->neighbours)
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
    std::vector<QStringList> rows{{QStringLiteral("figure"), runs[0].label, runs[1].label, QStringLiteral("change"),
                                   QStringLiteral("better or worse"), QStringLiteral("U test p"), QStringLiteral("repeats"),
                                   QStringLiteral("gate")}};
    for (const Difference& difference : CompareTwo(runs[0].report, runs[1].report)) {
        const double change = difference.ChangePercent();
        QString repeats = QStringLiteral("%1 vs %2").arg(difference.firstRepeats).arg(difference.secondRepeats);
        if (TooFewRepeats(difference))
            repeats += QStringLiteral(", too few");
        else if (std::min(difference.firstRepeats, difference.secondRepeats) < UTestRecommendedRepeats)
            repeats += QStringLiteral(", weak");
        rows.push_back({difference.figure, difference.first, difference.second,
                        std::isfinite(change) ? ChangeText(difference) : QStringLiteral("-"), Direction(difference),
                        PValueText(difference.pValue), repeats,
                        difference.headline == Headline::None ? QStringLiteral("-") : QStringLiteral("judged")});
    }
    return rows;
}

QString UTestNote()
{
    return QStringLiteral(
               "Change: the second run's median against the first's. U test: the two-sided Mann-Whitney "
               "test over the repeats, as Google Benchmark's compare.py computes it; p below %1 says the "
               "repeats show a real difference. It cannot reach that with fewer than %2 repeats a run "
               "(\"too few\": the difference is \"not tested\"), and is weak below %3 (\"weak\"). Gate: \"judged\" marks the headline figures, those "
               "--fail-on-regression judges.")
        .arg(SignificantBelow)
        .arg(FewestRepeatsFor(SignificantBelow))
        .arg(UTestRecommendedRepeats);
}
