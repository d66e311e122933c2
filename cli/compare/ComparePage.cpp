#include "ComparePage.h"

#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"

#include <QDateTime>

#include <algorithm>

namespace {

Chart ScalingChart(const std::vector<ComparedRun>& runs)
{
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("Speed-up against the number of workers, every run");
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    for (const ComparedRun& run : runs) {
        ChartSeries series{run.label, {}};
        for (const RunReport::Measurement& row : run.report.Measurements()) {
            if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
                continue;
            const auto workers = run.report.Get(row.name, QLatin1String(ReportNames::Workers));
            const auto speedup = run.report.Get(row.name, QLatin1String(ReportNames::Speedup));
            if (workers && speedup)
                series.points.emplace_back(workers->median, speedup->median);
        }
        chart.series.push_back(series);
    }
    return chart;
}

Chart LagChart(const std::vector<ComparedRun>& runs)
{
    Chart chart;
    chart.kind = Chart::Kind::Bars;
    chart.id = QStringLiteral("chart-lag");
    chart.title = QStringLiteral("UI thread's lag p99 at each load, every run");
    chart.xTitle = QStringLiteral("load");
    chart.yTitle = QStringLiteral("lag p99, ms");
    // A group of bars a load, a bar a run: the runs side by side where they measured the same load.
    std::vector<QString> loads;
    for (const ComparedRun& run : runs)
        for (const RunReport::Measurement& row : run.report.Measurements())
            if (row.name.startsWith(QLatin1String("Lag/")) && std::find(loads.begin(), loads.end(), row.name) == loads.end()
                && run.report.Get(row.name, QLatin1String(ReportNames::LagP99)))
                loads.push_back(row.name);
    for (const QString& load : loads)
        chart.categories << LagLoadLabel(load, 0, LagLabelLength::Short); // the runs may have had different cores
    if (loads.empty())
        return chart;
    for (const ComparedRun& run : runs) {
        ChartSeries series{run.label, {}};
        for (std::size_t index = 0; index < loads.size(); ++index)
            if (const auto p99 = run.report.Get(loads[index], QLatin1String(ReportNames::LagP99)))
                series.points.emplace_back(double(index), p99->median);
        chart.series.push_back(series);
    }
    return chart;
}

Chart HistoryChart(const std::vector<ComparedRun>& runs)
{
    Chart chart;
    chart.id = QStringLiteral("chart-history");
    chart.title = QStringLiteral("Sums per second, run after run");
    chart.xTitle = QStringLiteral("run, oldest first");
    chart.yTitle = QStringLiteral("sums per second");
    ChartSeries perCore{QStringLiteral("per core"), {}};
    ChartSeries wholeMachine{QStringLiteral("whole machine"), {}};
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (!std::isnan(runs[index].perCore))
            perCore.points.emplace_back(double(index + 1), runs[index].perCore);
        if (!std::isnan(runs[index].wholeMachine))
            wholeMachine.points.emplace_back(double(index + 1), runs[index].wholeMachine);
    }
    chart.series = {perCore, wholeMachine};
    return chart;
}

} // namespace

QString ComparePage(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed)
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
    QString body = QStringLiteral("<p class=\"note\">%1 Rank 1 is the fastest. A run is compared with the first one "
                                  "given.</p>\n")
                       .arg(note);
    body += Html::Table(order == RowOrder::Ranked ? QStringLiteral("Runs, best whole-machine figure first")
                                                  : QStringLiteral("Runs, oldest first"),
                        ComparisonRows(runs, order), QStringLiteral("runs"));
    body += FailedHostsSection(failed);
    if (order == RowOrder::Given)
        body += QStringLiteral("<h2 id=\"history\">History</h2>\n") + ChartFigure(HistoryChart(runs));
    body += QStringLiteral("<h2 id=\"scaling\">Scaling</h2>\n") + ChartFigure(ScalingChart(runs));
    const Chart lag = LagChart(runs);
    if (!lag.series.empty())
        body += QStringLiteral("<h2 id=\"lag\">UI thread's lag</h2>\n") + ChartFigure(lag);
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1)
        body += QStringLiteral("<h2 id=\"difference\">Do the two runs differ?</h2>\n<p class=\"note\">They differ where "
                               "their interquartile ranges do not overlap.</p>\n")
                + Html::Table({}, differences, QStringLiteral("differences"));
    return Html::Page(title, body);
}
