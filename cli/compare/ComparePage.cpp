#include "ComparePage.h"

#include "cli/compare/CompareVerdict.h"
#include "cli/compare/History.h"
#include "cli/compare/HistorySteps.h"
#include "cli/compare/RunSpread.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"
#include "cli/report/BusyNeighbours.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

bool AnyPoints(const Chart& chart)
{
    // A gap (NaN) is no point: a history of runs without the figure draws no chart of it.
    return std::any_of(chart.series.begin(), chart.series.end(), [](const ChartSeries& series) {
        return std::any_of(series.points.begin(), series.points.end(),
                           [](const QPointF& point) { return !std::isnan(point.y()); });
    });
}

// Points measured beside busy neighbours, apart from the series they would join: drawn hollow (hatched as
// bars) in its colour, never joined into a line.
ChartSeries BusyCompanion(const QString& name)
{
    return {name + QStringLiteral(", ") + QString::fromLatin1(NotJudged).section(QStringLiteral(": "), 1),
            {},
            ChartSeries::Line::Points,
            true};
}

// The series, and its busy points' companion after it where it has any.
void AddWithBusy(std::vector<ChartSeries>& series, ChartSeries quiet, ChartSeries busy)
{
    series.push_back(std::move(quiet));
    if (!busy.points.empty())
        series.push_back(std::move(busy));
}

// Up to this many runs a chart draws each run's line; beyond, lines would lie on one another: the median of
// the runs with the runs beyond its band drawn and named.
constexpr std::size_t MostLines = 10;
// The runs a chart names beside their points; the rest beyond the band are named beneath it.
constexpr std::size_t MostLabels = 8;

QString Minus(QString text)
{
    return text.replace(QLatin1Char('-'), QChar(0x2212));
}

// The headline figure of every run, fastest first, a dot a run (hollow where beside busy neighbours), the
// median of the quiet runs as a band, and the runs beyond it named.
struct HeadlineFigure {
    Chart chart;
    QStringList beyond; // "run 17 -17.0 % against the median", the furthest first
};

HeadlineFigure HeadlineChart(const std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*busy,
                             const QString& id, const QString& name)
{
    HeadlineFigure headline;
    Chart& chart = headline.chart;
    chart.id = id;
    chart.title = QStringLiteral("%1: sums per second of each run, fastest first").arg(name);
    chart.xTitle = QStringLiteral("run, fastest first (named in the chart's table)");
    chart.yTitle = QStringLiteral("sums per second");
    chart.wholeNumberX = true;
    std::vector<const ComparedRun*> order;
    for (const ComparedRun& run : runs)
        if (std::isfinite(run.*figure))
            order.push_back(&run);
    std::stable_sort(order.begin(), order.end(),
                     [figure](const ComparedRun* a, const ComparedRun* b) { return a->*figure > b->*figure; });
    std::vector<double> quiet;
    for (const ComparedRun* run : order)
        if (!(run->*busy))
            quiet.push_back(run->*figure);
    const RunSpread spread = SpreadOf(quiet);
    ChartSeries dots{name, {}, ChartSeries::Line::Points};
    ChartSeries busyDots = BusyCompanion(name);
    std::vector<std::pair<double, std::size_t>> far; // how far from the median, and the place
    for (std::size_t place = 0; place < order.size(); ++place) {
        const double value = order[place]->*figure;
        chart.xNames << order[place]->label;
        (order[place]->*busy ? busyDots : dots).points.emplace_back(double(place + 1), value);
        if (!(order[place]->*busy) && spread.Beyond(value))
            far.emplace_back(std::abs(spread.AgainstMedian(value)), place);
    }
    AddWithBusy(chart.series, dots, busyDots);
    if (quiet.size() > 1) {
        chart.band = {
            spread.low, spread.median, spread.high,
            QStringLiteral("median of the runs %1, band \u00b1%2 %")
                .arg(QString::number(spread.median, 'g', 4), QString::number(spread.AgainstMedian(spread.high), 'f', 1))};
    }
    std::stable_sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t index = 0; index < far.size(); ++index) {
        const ComparedRun* run = order[far[index].second];
        const QString text = AgainstMedianText(run->label, spread.AgainstMedian(run->*figure));
        headline.beyond << text;
        if (index < MostLabels)
            chart.labels.push_back({QPointF(double(far[index].second + 1), run->*figure), text});
    }
    return headline;
}

// Per core and the whole machine, each run's figure against the others', with the runs beyond the band
// named beneath the chart as well as on it.
QString HeadlineSection(const std::vector<ComparedRun>& runs)
{
    QString html;
    for (auto [figure, busy, id, name] :
         {std::tuple{&ComparedRun::perCore, &ComparedRun::perCoreBusy, "chart-headline-per-core", "Per core"},
          std::tuple{&ComparedRun::wholeMachine, &ComparedRun::wholeMachineBusy, "chart-headline-whole-machine",
                     "Whole machine"}}) {
        const HeadlineFigure headline = HeadlineChart(runs, figure, busy, QLatin1String(id), QLatin1String(name));
        if (headline.chart.xNames.isEmpty())
            continue;
        html += ChartFigure(headline.chart);
        if (!headline.beyond.isEmpty())
            html += QStringLiteral("<p class=\"beyond-band\" id=\"%1-beyond\">%2 beyond the band: %3.</p>\n")
                        .arg(QLatin1String(id), QLatin1String(name), Html::Escape(headline.beyond.join(QStringLiteral("; "))));
    }
    return html.isEmpty() ? html : QStringLiteral("<h2 id=\"headline\">Headline figures, run by run</h2>\n") + html;
}

// The runs by the numbers a chart across them gives them, where no other legend names them.
QString RunNumbers(const std::vector<ComparedRun>& runs)
{
    QString html = QStringLiteral("<ol class=\"run-numbers\">");
    for (const ComparedRun& run : runs)
        html += QStringLiteral("<li>%1</li>").arg(Html::Escape(run.label));
    return html + QStringLiteral("</ol>\n");
}

// Each run's speed-up at each worker count, quiet and busy apart.
struct Speedups {
    std::map<double, double> quiet;
    std::map<double, double> busy;
};

Speedups SpeedupsOf(const RunReport& report)
{
    Speedups speedups;
    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
            continue;
        const auto workers = report.Get(row.name, QLatin1String(ReportNames::Workers));
        const auto speedup = report.Get(row.name, QLatin1String(ReportNames::Speedup));
        if (workers && speedup)
            (row.Busy() ? speedups.busy : speedups.quiet)[workers->median] = speedup->median;
    }
    return speedups;
}

// Many runs: the median speed-up of the quiet runs at each worker count between its quartiles, the runs
// with a speed-up beyond the band of the others drawn each and named, the furthest first, and every busy
// point hollow.
Chart ScalingMedianChart(const std::vector<ComparedRun>& runs, QStringList& beyond)
{
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("Speed-up: the median of %1 runs, and runs beyond it").arg(runs.size());
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    std::vector<Speedups> all;
    std::map<double, std::vector<double>> byWorkers;
    for (const ComparedRun& run : runs) {
        all.push_back(SpeedupsOf(run.report));
        for (const auto& [workers, speedup] : all.back().quiet)
            byWorkers[workers].push_back(speedup);
    }
    ChartSeries median{QStringLiteral("median of the runs"), {}};
    ChartSeries busy = BusyCompanion(QStringLiteral("runs"));
    ChartSeries q1{QStringLiteral("first quartile of the runs"), {}, ChartSeries::Line::Bound};
    ChartSeries q3{QStringLiteral("third quartile of the runs"), {}, ChartSeries::Line::Bound};
    std::map<double, RunSpread> spreads;
    for (const auto& [workers, speedups] : byWorkers) {
        spreads[workers] = SpreadOf(speedups);
        median.points.emplace_back(workers, spreads[workers].median);
        q1.points.emplace_back(workers, RunReport::Quantile(speedups, 0.25));
        q3.points.emplace_back(workers, RunReport::Quantile(speedups, 0.75));
    }
    std::vector<std::tuple<double, std::size_t, QString>> far; // how far, the run, where
    for (std::size_t index = 0; index < runs.size(); ++index) {
        for (const auto& [workers, speedup] : all[index].busy)
            busy.points.emplace_back(workers, speedup);
        double furthest = 0;
        QString where;
        for (const auto& [workers, speedup] : all[index].quiet)
            if (const RunSpread& spread = spreads[workers];
                spread.Beyond(speedup) && std::abs(spread.AgainstMedian(speedup)) > std::abs(furthest)) {
                furthest = spread.AgainstMedian(speedup);
                where = AgainstMedianText(runs[index].label, furthest) + QStringLiteral(" at %1 workers").arg(workers);
            }
        if (!where.isEmpty())
            far.emplace_back(std::abs(furthest), index, where);
    }
    AddWithBusy(chart.series, median, busy);
    chart.series.push_back(q1);
    chart.series.push_back(q3);
    std::stable_sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    for (std::size_t index = 0; index < far.size(); ++index) {
        beyond << std::get<2>(far[index]);
        if (index >= MostLabels)
            continue;
        ChartSeries line{std::get<2>(far[index]), {}};
        for (const auto& [workers, speedup] : all[std::get<1>(far[index])].quiet)
            line.points.emplace_back(workers, speedup);
        chart.series.push_back(line);
    }
    return chart;
}

Chart ScalingChart(const std::vector<ComparedRun>& runs, QStringList& beyond)
{
    if (runs.size() > MostLines)
        return ScalingMedianChart(runs, beyond);
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("Speed-up against the number of workers, every run");
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    for (const ComparedRun& run : runs) {
        ChartSeries series{run.label, {}};
        ChartSeries busy = BusyCompanion(run.label);
        for (const RunReport::Measurement& row : run.report.Measurements()) {
            if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
                continue;
            const auto workers = run.report.Get(row.name, QLatin1String(ReportNames::Workers));
            const auto speedup = run.report.Get(row.name, QLatin1String(ReportNames::Speedup));
            if (workers && speedup)
                (row.Busy() ? busy : series).points.emplace_back(workers->median, speedup->median);
        }
        AddWithBusy(chart.series, series, busy);
    }
    return chart;
}

// The lag p99 loads any run measured, in the order the runs hold them.
std::vector<QString> LagLoads(const std::vector<ComparedRun>& runs)
{
    std::vector<QString> loads;
    for (const ComparedRun& run : runs)
        for (const RunReport::Measurement& row : run.report.Measurements())
            if (row.name.startsWith(QLatin1String(ReportNames::LagPrefix))
                && std::find(loads.begin(), loads.end(), row.name) == loads.end()
                && run.report.Get(row.name, QLatin1String(ReportNames::LagP99)))
                loads.push_back(row.name);
    return loads;
}

// Up to this many bars a load, a group of bars a load and a bar a run (and one for its floor); beyond, a
// bar would be a hair's width: a line a load across the runs, numbered as the legends number them.
constexpr std::size_t MostBars = 10;

// A bar a load: one run's lag p99, or that of the machine's floor measured beside it; those beside busy
// neighbours in a companion of their own.
void AddLagBars(std::vector<ChartSeries>& series, const RunReport& report, const std::vector<QString>& loads,
                const char* figure, ChartSeries bars)
{
    ChartSeries busy = BusyCompanion(bars.name);
    for (std::size_t index = 0; index < loads.size(); ++index)
        if (const auto value = report.Get(loads[index], QLatin1String(figure)))
            (report.Busy(loads[index]) ? busy : bars).points.emplace_back(double(index), value->median);
    AddWithBusy(series, bars, busy);
}

bool MeasuredTheFloor(const ComparedRun& run, const std::vector<QString>& loads)
{
    return std::any_of(loads.begin(), loads.end(), [&run](const QString& load) {
        return run.report.Get(load, QLatin1String(ReportNames::Floor::P99)).has_value();
    });
}

const QString FloorName = QStringLiteral("the machine's floor");

// numberedElsewhere: the scaling chart's legend names the runs by their numbers.
Chart LagChart(const std::vector<ComparedRun>& runs, bool numberedElsewhere)
{
    Chart chart;
    chart.id = QStringLiteral("chart-lag");
    chart.yTitle = QStringLiteral("lag p99, ms");
    const std::vector<QString> loads = LagLoads(runs);
    // A run's lag means little without the floor its machine had at the same time, so each run that
    // measured it has it beside its own.
    const auto floors = std::count_if(runs.begin(), runs.end(),
                                      [&loads](const ComparedRun& run) { return MeasuredTheFloor(run, loads); });
    const bool anyFloor = floors > 0;
    chart.title = anyFloor ? QStringLiteral("UI thread's lag p99 at each load, every run, beside the machine's floor")
                           : QStringLiteral("UI thread's lag p99 at each load, every run");
    if (loads.empty())
        return chart;
    if (runs.size() + std::size_t(floors) > MostBars) {
        chart.xTitle = numberedElsewhere ? QStringLiteral("run, as numbered in the scaling chart's legend")
                                         : QStringLiteral("run, as numbered beneath");
        chart.wholeNumberX = true;
        for (const ComparedRun& run : runs)
            chart.xNames << run.label;
        for (const QString& load : loads) {
            const QString name = LagLoadLabel(load, 0, LagLabelLength::Short);
            ChartSeries program{name, {}};
            ChartSeries busy = BusyCompanion(name);
            ChartSeries floor{name + QStringLiteral(", ") + FloorName, {}, ChartSeries::Line::Reference, true};
            for (std::size_t index = 0; index < runs.size(); ++index) {
                if (const auto p99 = runs[index].report.Get(load, QLatin1String(ReportNames::LagP99)))
                    (runs[index].report.Busy(load) ? busy : program).points.emplace_back(double(index + 1), p99->median);
                if (const auto p99 = runs[index].report.Get(load, QLatin1String(ReportNames::Floor::P99)))
                    floor.points.emplace_back(double(index + 1), p99->median);
            }
            AddWithBusy(chart.series, program, busy);
            if (!floor.points.empty())
                chart.series.push_back(floor);
        }
        return chart;
    }
    chart.kind = Chart::Kind::Bars;
    chart.xTitle = QStringLiteral("load");
    for (const QString& load : loads)
        chart.categories << LagLoadLabel(load, 0, LagLabelLength::Short); // the runs may have had different cores
    for (const ComparedRun& run : runs) {
        AddLagBars(chart.series, run.report, loads, ReportNames::LagP99, {run.label, {}});
        if (MeasuredTheFloor(run, loads))
            AddLagBars(chart.series, run.report, loads, ReportNames::Floor::P99,
                       {run.label + QStringLiteral(", ") + FloorName, {}, ChartSeries::Line::Reference, true});
    }
    return chart;
}

// One figure run after run, oldest first, with each change of version, kernel or processor marked, and
// each step the U test shows: its place marked and labelled, the median between steps drawn dotted. A run
// without the figure is a gap in the line; busy runs are hollow dots, joined to nothing. Quiet runs beyond
// the band of the runs between the same steps are named, as the headline chart of a comparison names them.
HeadlineFigure HistoryChart(const std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*figureBusy,
                            const QString& id, const QString& name)
{
    HeadlineFigure history;
    Chart& chart = history.chart;
    chart.id = id;
    chart.title = QStringLiteral("%1: sums per second, run after run").arg(name);
    chart.xTitle = QStringLiteral("run, oldest first (numbered as in the table)");
    chart.yTitle = QStringLiteral("sums per second");
    chart.wholeNumberX = true;
    ChartSeries series{name, {}};
    ChartSeries busy = BusyCompanion(name);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        chart.xNames << runs[index].label;
        if (!std::isfinite(runs[index].*figure))
            series.points.emplace_back(double(index + 1), NAN);
        else
            (runs[index].*figureBusy ? busy : series).points.emplace_back(double(index + 1), runs[index].*figure);
    }
    AddWithBusy(chart.series, series, busy);
    const std::vector<Step> steps = FindSteps(runs, figure, figureBusy);
    if (!steps.empty()) {
        ChartSeries levels{QStringLiteral("median between steps"), {}, ChartSeries::Line::Bound};
        double from = 1;
        for (std::size_t index = 0; index <= steps.size(); ++index) {
            const double to = index < steps.size() ? double(steps[index].run) + 0.5 : double(runs.size());
            const double level = index < steps.size() ? steps[index].before : steps.back().after;
            levels.points.insert(levels.points.end(), {{from, level}, {to, level}, {to, NAN}});
            from = to;
        }
        chart.series.push_back(levels);
    }
    for (const RunChange& change : Changes(runs))
        chart.markers.push_back({double(change.run) + 0.5, change.what.section(QLatin1Char(' '), 0, 0)});
    for (const Step& step : steps)
        chart.markers.push_back(
            {double(step.run) + 0.5, Minus(QStringLiteral("step %1 %").arg(QString::asprintf("%+.1f", step.ChangePercent())))});
    std::vector<std::pair<double, std::size_t>> far; // how far from its stretch's median, and the run
    std::vector<RunSpread> spreads;
    for (std::size_t stretch = 0, from = 0; stretch <= steps.size(); ++stretch) {
        const std::size_t to = stretch < steps.size() ? steps[stretch].run : runs.size();
        std::vector<double> quiet;
        for (std::size_t index = from; index < to; ++index)
            if (!(runs[index].*figureBusy))
                quiet.push_back(runs[index].*figure);
        const RunSpread spread = SpreadOf(quiet);
        for (std::size_t index = from; index < to; ++index)
            if (!(runs[index].*figureBusy) && quiet.size() > 1 && spread.Beyond(runs[index].*figure)) {
                far.emplace_back(std::abs(spread.AgainstMedian(runs[index].*figure)), index);
                spreads.resize(runs.size());
                spreads[index] = spread;
            }
        from = to;
    }
    std::stable_sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t index = 0; index < far.size(); ++index) {
        const std::size_t run = far[index].second;
        const QString text = AgainstMedianText(runs[run].label, spreads[run].AgainstMedian(runs[run].*figure));
        history.beyond << text;
        if (index < MostLabels)
            chart.labels.push_back({QPointF(double(run + 1), runs[run].*figure), text});
    }
    return history;
}

// A table that scrolls inside the page where it is wider than the page, a line a row but for the last
// cell (the reasons a run is not comparable), so that fifty runs are fifty lines.
const char* const ScrollingStyle
    = "<style>body { max-width: 110em; } div.scrolling th[scope=row], div.scrolling td:not(:last-child) { white-space: nowrap; } div.scrolling td:last-child { min-width: 24em; } ol.run-numbers { column-width: 18em; }</style>\n";

QString Scrolling(const QString& table)
{
    return QStringLiteral("<div class=\"scrolling\" style=\"overflow-x: auto\">") + table + QStringLiteral("</div>\n");
}

QString HistorySection(const std::vector<ComparedRun>& runs)
{
    QString html = QStringLiteral("<h2 id=\"history\">History</h2>\n");
    const std::vector<RunChange> changes = Changes(runs);
    if (!changes.empty()) {
        html += QStringLiteral("<p class=\"note\">Changes between runs, marked on the charts by a dashed line before "
                               "the run:</p>\n<ul class=\"changes\">");
        for (const RunChange& change : changes)
            html += QStringLiteral("<li>%1: %2</li>").arg(Html::Escape(runs[change.run].label), Html::Escape(change.what));
        html += QStringLiteral("</ul>\n");
    }
    const QStringList steps = StepLines(runs);
    html += QStringLiteral("<p class=\"note\">Performance steps: a lasting change of a headline figure that the U test shows "
                           "between the quiet runs before and after it (at least %1 a side, p below %2 once taken times the "
                           "places tried, %3 % or more and %4 times the runs' own spread), marked on the charts by a dashed "
                           "line before the run where it starts. Busy runs take no part.%5</p>\n")
                .arg(StepFewestRuns)
                .arg(SignificantBelow)
                .arg(StepSmallestPercent)
                .arg(StepOverSpread)
                .arg(steps.isEmpty() ? QStringLiteral(" None found.") : QString());
    if (!steps.isEmpty()) {
        html += QStringLiteral("<ul class=\"steps\">");
        for (const QString& step : steps)
            html += QStringLiteral("<li>%1</li>").arg(Html::Escape(Minus(step)));
        html += QStringLiteral("</ul>\n");
    }
    // Per core and the whole machine on charts of their own: on one axis a per-core drop is flat.
    for (const HeadlineFigure& history :
         {HistoryChart(runs, &ComparedRun::perCore, &ComparedRun::perCoreBusy, QStringLiteral("chart-history-per-core"),
                       QStringLiteral("Per core")),
          HistoryChart(runs, &ComparedRun::wholeMachine, &ComparedRun::wholeMachineBusy,
                       QStringLiteral("chart-history-whole-machine"), QStringLiteral("Whole machine"))})
        if (AnyPoints(history.chart)) {
            html += ChartFigure(history.chart);
            if (!history.beyond.isEmpty())
                html += QStringLiteral("<p class=\"beyond-band\" id=\"%1-beyond\">Beyond the band of the runs between the same "
                                       "steps: %2.</p>\n")
                            .arg(history.chart.id, Html::Escape(history.beyond.join(QStringLiteral("; "))));
        }
    return html;
}

// The files the history left out, as the table says them, so that the page alone shows the whole story.
QString SkippedSection(const QStringList& skipped)
{
    if (skipped.isEmpty())
        return {};
    QString html = QStringLiteral("<h2 id=\"skipped\">Saved files left out</h2>\n<ul class=\"skipped\">");
    for (const QString& file : skipped)
        html += QStringLiteral("<li>%1</li>").arg(Html::Escape(file));
    return html + QStringLiteral("</ul>\n");
}

} // namespace

QString ComparePage(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed,
                    const QStringList& skipped, const QString& reference)
{
    const QString title = QStringLiteral("zenthoral-bench comparison: %1 runs, %2")
                              .arg(runs.size())
                              .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    QString note = QStringLiteral("Per core: sums per second of a lone worker. Whole machine: sums per second of all "
                                  "the workers at the press count that did the most.");
    if (AnyAllThreads(runs))
        note += QStringLiteral(" Throughput: sums per second of the plain loop on all the allowed threads, each "
                               "computing it again and again for a fixed time.");
    if (std::any_of(runs.begin(), runs.end(), [](const ComparedRun& run) { return !std::isnan(run.vsPlain); }))
        note += QStringLiteral(" Vs plain: the program's speed-up against the same loop's on as many plain threads, "
                               "at the largest worker count that every run which measured it has.");
    QString body = QLatin1String(ScrollingStyle) + VerdictHtml(runs)
                   + QStringLiteral("<p class=\"note\">%1 Rank 1 is the fastest. A run is compared with the first "
                                    "one given%2</p>\n")
                         .arg(note,
                              reference.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1.").arg(Html::Escape(reference)));
    body += Scrolling(Html::Table(order == RowOrder::Ranked ? QStringLiteral("Runs, best whole-machine figure first")
                                                            : QStringLiteral("Runs, oldest first"),
                                  ComparisonRows(runs, order), QStringLiteral("runs")));
    body += FailedHostsSection(failed, runs);
    // A history charts its headline figures run after run, steps apart; a comparison, fastest first.
    if (order == RowOrder::Ranked)
        body += HeadlineSection(runs);
    if (order == RowOrder::Given)
        body += HistorySection(runs);
    body += SkippedSection(skipped);
    QStringList scalingBeyond;
    const Chart scaling = ScalingChart(runs, scalingBeyond);
    const bool scalingDrawn = AnyPoints(scaling);
    if (scalingDrawn) {
        body += QStringLiteral("<h2 id=\"scaling\">Scaling</h2>\n") + ChartFigure(scaling);
        if (!scalingBeyond.isEmpty())
            body
                += QStringLiteral(
                       "<p class=\"beyond-band\" id=\"chart-scaling-beyond\">Beyond the band of the runs' speed-ups: %1.</p>\n")
                       .arg(Html::Escape(scalingBeyond.join(QStringLiteral("; "))));
    }
    // Past MostLines the scaling chart draws the median, and numbers no run.
    const bool runsNumbered = scalingDrawn && runs.size() <= MostLines;
    const Chart lag = LagChart(runs, runsNumbered);
    if (!lag.series.empty()) {
        body += QStringLiteral("<h2 id=\"lag\">UI thread's lag</h2>\n") + ChartFigure(lag);
        if (lag.kind == Chart::Kind::Lines && !runsNumbered)
            body += RunNumbers(runs);
    }
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1)
        body += QStringLiteral(
                    "<h2 id=\"difference\">How the second run differs from the first</h2>\n<p class=\"note\">%1</p>\n")
                    .arg(Html::Escape(UTestNote()))
                + Scrolling(Html::Table({}, differences, QStringLiteral("differences")));
    return Html::Page(title, body);
}
