#include "ComparePage.h"

#include "cli/compare/CompareVerdict.h"
#include "cli/compare/History.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"
#include "cli/report/BusyNeighbours.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"

#include <QDateTime>

#include <algorithm>

namespace {

bool AnyPoints(const Chart& chart)
{
    return std::any_of(chart.series.begin(), chart.series.end(), [](const ChartSeries& series) { return !series.points.empty(); });
}

// Points measured beside busy neighbours, apart from the series they would join: drawn dashed (hatched as
// bars) in its colour, never on the line that joins the quiet points.
ChartSeries BusyCompanion(const QString& name)
{
    return {name + QStringLiteral(", ") + QString::fromLatin1(NotJudged).section(QStringLiteral(": "), 1), {},
            ChartSeries::Line::Reference, true};
}

// The series, and its busy points' companion after it where it has any.
void AddWithBusy(std::vector<ChartSeries>& series, ChartSeries quiet, ChartSeries busy)
{
    series.push_back(std::move(quiet));
    if (!busy.points.empty())
        series.push_back(std::move(busy));
}

// The runs by the numbers a chart across them gives them, where no other legend names them.
QString RunNumbers(const std::vector<ComparedRun>& runs)
{
    QString html = QStringLiteral("<ol class=\"run-numbers\">");
    for (const ComparedRun& run : runs)
        html += QStringLiteral("<li>%1</li>").arg(Html::Escape(run.label));
    return html + QStringLiteral("</ol>\n");
}

Chart ScalingChart(const std::vector<ComparedRun>& runs)
{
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
            if (row.name.startsWith(QLatin1String(ReportNames::LagPrefix)) && std::find(loads.begin(), loads.end(), row.name) == loads.end()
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
    const auto floors = std::count_if(runs.begin(), runs.end(), [&loads](const ComparedRun& run) {
        return MeasuredTheFloor(run, loads);
    });
    const bool anyFloor = floors > 0;
    chart.title = anyFloor ? QStringLiteral("UI thread's lag p99 at each load, every run, beside the machine's floor")
                           : QStringLiteral("UI thread's lag p99 at each load, every run");
    if (loads.empty())
        return chart;
    if (runs.size() + std::size_t(floors) > MostBars) {
        chart.xTitle = numberedElsewhere ? QStringLiteral("run, as numbered in the scaling chart's legend")
                                         : QStringLiteral("run, as numbered beneath");
        chart.wholeNumberX = true;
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

// One figure run after run, oldest first, with each change of version, kernel or processor marked.
Chart HistoryChart(const std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*figureBusy,
                   const QString& id, const QString& name)
{
    Chart chart;
    chart.id = id;
    chart.title = QStringLiteral("%1: sums per second, run after run").arg(name);
    chart.xTitle = QStringLiteral("run, oldest first (numbered as in the table)");
    chart.yTitle = QStringLiteral("sums per second");
    chart.wholeNumberX = true;
    ChartSeries series{name, {}};
    ChartSeries busy = BusyCompanion(name);
    for (std::size_t index = 0; index < runs.size(); ++index)
        if (std::isfinite(runs[index].*figure))
            (runs[index].*figureBusy ? busy : series).points.emplace_back(double(index + 1), runs[index].*figure);
    AddWithBusy(chart.series, series, busy);
    for (const RunChange& change : Changes(runs))
        chart.markers.push_back({double(change.run) + 0.5, change.what.section(QLatin1Char(' '), 0, 0)});
    return chart;
}

// A table that scrolls inside the page where it is wider than the page, a line a row but for the last
// cell (the reasons a run is not comparable), so that fifty runs are fifty lines.
const char* const ScrollingStyle = "<style>body { max-width: 110em; } div.scrolling th[scope=row], div.scrolling td:not(:last-child) { white-space: nowrap; } div.scrolling td:last-child { min-width: 24em; }</style>\n";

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
            html += QStringLiteral("<li>run %1 (%2): %3</li>")
                        .arg(change.run + 1)
                        .arg(Html::Escape(runs[change.run].label), Html::Escape(change.what));
        html += QStringLiteral("</ul>\n");
    }
    // Per core and the whole machine on charts of their own: on one axis a per-core drop is flat.
    for (const Chart& chart : {HistoryChart(runs, &ComparedRun::perCore, &ComparedRun::perCoreBusy,
                                            QStringLiteral("chart-history-per-core"), QStringLiteral("Per core")),
                               HistoryChart(runs, &ComparedRun::wholeMachine, &ComparedRun::wholeMachineBusy,
                                            QStringLiteral("chart-history-whole-machine"), QStringLiteral("Whole machine"))})
        if (AnyPoints(chart))
            html += ChartFigure(chart);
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
                         .arg(note, reference.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1.").arg(Html::Escape(reference)));
    body += Scrolling(Html::Table(order == RowOrder::Ranked ? QStringLiteral("Runs, best whole-machine figure first")
                                                            : QStringLiteral("Runs, oldest first"),
                                  ComparisonRows(runs, order), QStringLiteral("runs")));
    body += FailedHostsSection(failed, runs);
    if (order == RowOrder::Given)
        body += HistorySection(runs);
    body += SkippedSection(skipped);
    const Chart scaling = ScalingChart(runs);
    const bool scalingDrawn = AnyPoints(scaling);
    if (scalingDrawn)
        body += QStringLiteral("<h2 id=\"scaling\">Scaling</h2>\n") + ChartFigure(scaling);
    const Chart lag = LagChart(runs, scalingDrawn);
    if (!lag.series.empty()) {
        body += QStringLiteral("<h2 id=\"lag\">UI thread's lag</h2>\n") + ChartFigure(lag);
        if (lag.kind == Chart::Kind::Lines && !scalingDrawn)
            body += RunNumbers(runs);
    }
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1)
        body += QStringLiteral("<h2 id=\"difference\">How the second run differs from the first</h2>\n<p class=\"note\">%1</p>\n")
                    .arg(Html::Escape(UTestNote()))
                + Scrolling(Html::Table({}, differences, QStringLiteral("differences")));
    return Html::Page(title, body);
}
