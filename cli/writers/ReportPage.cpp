#include "ReportPage.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportVerdict.h"
#include "cli/report/RunReport.h"

#include <QJsonArray>

#include <algorithm>
#include <set>

namespace {

QString Figure(const RunReport& report, const QString& measurement, const QString& figure, int decimals)
{
    return RunReport::Text(report.Get(measurement, figure), decimals);
}

QString VerdictSection(const RunReport& report)
{
    const Verdict verdict = JudgeReport(report);
    QString html = QStringLiteral("<section class=\"verdict %1\" id=\"verdict\" data-sums-right=\"%2\">"
                                  "<p><strong id=\"verdict-summary\">%3</strong></p>")
                       .arg(verdict.sumsRight ? QStringLiteral("pass") : QStringLiteral("fail"),
                            verdict.sumsRight ? QStringLiteral("yes") : QStringLiteral("no"),
                            Html::Escape(verdict.Summary()));
    const std::vector<QString> errors = report.Errors();
    if (!errors.empty()) {
        html += QStringLiteral("<ul class=\"fail-text\" id=\"errors\">");
        for (const QString& error : errors)
            html += QStringLiteral("<li>%1</li>").arg(Html::Escape(error));
        html += QStringLiteral("</ul>");
    }
    std::vector<QStringList> rows{{QStringLiteral("target"), QStringLiteral("median"), QStringLiteral("limit"),
                                   QStringLiteral("verdict")}};
    for (const Target& target : verdict.targets)
        rows.push_back({target.name, std::isnan(target.value) ? QStringLiteral("-") : QString::number(target.value, 'f', 2),
                        target.limit,
                        target.status == Target::Status::Met      ? QStringLiteral("met")
                        : target.status == Target::Status::Missed ? QStringLiteral("MISSED")
                                                                  : QStringLiteral("not measured")});
    return html + Html::Table(QStringLiteral("Targets, on the medians over the repeats"), rows, QStringLiteral("targets"))
           + QStringLiteral("</section>\n");
}

QString MachineSection(const RunReport& report)
{
    const std::pair<const char*, const char*> known[] = {
        {"host_name", "Host"},
        {"date", "Date"},
        {"cpu_model", "CPU model"},
        {"cores_allowed", "Cores allowed"},
        {"cpus", "Cores allowed, by number"},
        {"cores_online", "Cores online"},
        {"smt", "SMT"},
        {"governor", "Frequency governor"},
        {"min_mhz", "Lowest frequency, MHz"},
        {"max_mhz", "Highest frequency, MHz"},
        {"mhz_per_cpu", "Frequency read by the benchmark library, MHz"},
        {"cpu_scaling_enabled", "Frequency scaling on"},
        {"kernel", "Kernel"},
        {"qt_version", "Qt version"},
        {"compiler", "Compiler"},
        {"compiler_flags", "Compiler flags"},
        {"build_type", "Build type"},
        {"library_build_type", "Google Benchmark library build"},
        {"zenthoral_version", "Program version"},
        {"repeats", "Repeats of each measurement"},
        {"expected_sum", "Expected sum"},
    };
    std::vector<QStringList> rows{{QStringLiteral("what"), QStringLiteral("value")}};
    std::set<QString> shown{QStringLiteral("caches"), QStringLiteral("executable"), QStringLiteral("load_avg"),
                            QStringLiteral("report_format"), QStringLiteral("num_cpus")};
    for (const auto& [key, label] : known) {
        shown.insert(QLatin1String(key));
        const QString value = report.Context(QLatin1String(key));
        if (!value.isEmpty())
            rows.push_back({QLatin1String(label), value});
    }
    QStringList load;
    for (const QJsonValue& value : report.RawContext().value(QLatin1String("load_avg")).toArray())
        load << QString::number(value.toDouble(), 'f', 2);
    if (!load.isEmpty())
        rows.push_back({QStringLiteral("Load average at start (1, 5, 15 min)"), load.join(QStringLiteral(", "))});
    // What later versions add to the context is shown under its own name.
    for (const QString& key : report.RawContext().keys())
        if (!shown.count(key) && !report.Context(key).isEmpty())
            rows.push_back({key, report.Context(key)});
    return QStringLiteral("<h2 id=\"machine\">Machine and build</h2>\n") + Html::Table({}, rows, QStringLiteral("facts"));
}

QString PressSection(const RunReport& report)
{
    const QString press = QLatin1String(ReportNames::Press);
    if (!report.Find(press))
        return {};
    std::vector<QStringList> rows{{QStringLiteral("figure"), QStringLiteral("ms, median [q1, q3]")}};
    rows.push_back({QStringLiteral("ProcTime (first completion)"), Figure(report, press, QStringLiteral("time"), 1)});
    rows.push_back({QStringLiteral("ProcTime as the window shows it"), Figure(report, press, QLatin1String(ReportNames::ProcTimeShown), 0)});
    rows.push_back({QStringLiteral("last completion"), Figure(report, press, QLatin1String(ReportNames::LastCompletion), 1)});
    for (const char* worker : ReportNames::WorkerTimes)
        rows.push_back({QString::fromLatin1(worker).remove(QLatin1String("_ms")), Figure(report, press, QLatin1String(worker), 1)});
    const QString lone = QLatin1String(ReportNames::LoneWorker);
    rows.push_back({QStringLiteral("a lone worker"), Figure(report, lone, QStringLiteral("time"), 1)});
    const double ratio = report.Median(press, QStringLiteral("time")) / report.Median(lone, QStringLiteral("time"));
    QString html = QStringLiteral("<h2 id=\"press\">One press</h2>\n") + Html::Table({}, rows);
    if (!std::isnan(ratio))
        html += QStringLiteral("<p id=\"press-ratio\">ProcTime against a lone worker (ratio of the medians): "
                               "<strong>%1</strong></p>\n")
                    .arg(QString::number(ratio, 'f', 2));
    return html;
}

// A table of measurements, one a row, one figure a column.
struct Column {
    QString header;
    const char* figure;
    int decimals;
    bool spread = true; // false: the median alone, for a count that does not vary
    // Left out where no row has the figure: a report of an earlier version, made before it was measured.
    bool sinceLater = false;
};

std::vector<QStringList> FigureRows(const RunReport& report, const QString& firstHeader,
                                    const std::vector<std::pair<QString, QString>>& labelledRows,
                                    const std::vector<Column>& columns)
{
    std::vector<const Column*> present;
    for (const Column& column : columns)
        if (!column.sinceLater || std::any_of(labelledRows.begin(), labelledRows.end(), [&](const auto& row) {
                return report.Get(row.second, QLatin1String(column.figure)).has_value();
            }))
            present.push_back(&column);
    std::vector<QStringList> rows{{firstHeader}};
    for (const Column* column : present)
        rows.front() << column->header;
    for (const auto& [label, measurement] : labelledRows) {
        QStringList row{label};
        for (const Column* column : present) {
            auto figure = report.Get(measurement, QLatin1String(column->figure));
            if (figure && !column->spread)
                figure->q1 = figure->q3 = NAN;
            row << RunReport::Text(figure, column->decimals);
        }
        rows.push_back(row);
    }
    return rows;
}

QString ScalingSection(const RunReport& report)
{
    ChartSeries measured{QStringLiteral("the program"), {}};
    ChartSeries plain{QStringLiteral("plain threads: the machine's own ideal"), {}, ChartSeries::Line::Reference};
    ChartSeries bound{QStringLiteral("linear to the cores, then flat"), {}, ChartSeries::Line::Bound};
    std::vector<std::pair<QString, QString>> presses;
    QString leftOut;
    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
            continue;
        presses.emplace_back(row.name.mid(row.name.indexOf(QLatin1Char(':')) + 1), row.name);
        if (row.machineBusy > 0) {
            const QString& count = presses.back().first;
            leftOut += QStringLiteral("<p class=\"warning left-out\">%1 %2: %3 of %4 repeats %5.</p>\n")
                           .arg(Html::Escape(count),
                                count == QLatin1String("1") ? QStringLiteral("press") : QStringLiteral("presses"),
                                QString::number(row.machineBusy), QString::number(row.samples.size()),
                                QLatin1String(ReportNames::MachineBusyLeftOut));
        }
        const double workers = report.Median(row.name, QLatin1String(ReportNames::Workers));
        const double speedup = report.Median(row.name, QLatin1String(ReportNames::Speedup));
        const double plainSpeedup = report.Median(row.name, QLatin1String(ReportNames::PlainSpeedup));
        if (!std::isnan(workers) && !std::isnan(speedup))
            measured.points.emplace_back(workers, speedup);
        if (!std::isnan(workers) && !std::isnan(plainSpeedup))
            plain.points.emplace_back(workers, plainSpeedup);
    }
    if (presses.empty())
        return {};
    const std::vector<QStringList> rows
        = FigureRows(report, QStringLiteral("presses"), presses,
                     {{QStringLiteral("workers"), ReportNames::Workers, 0, false},
                      {QStringLiteral("first completion, ms"), ReportNames::FirstCompletion, 1},
                      {QStringLiteral("last completion, ms"), "time", 1},
                      {QStringLiteral("first / lone"), ReportNames::FirstVsLone, 2},
                      {QStringLiteral("last / lone"), ReportNames::LastVsLone, 2},
                      {QStringLiteral("speed-up"), ReportNames::Speedup, 2},
                      {QStringLiteral("plain threads' speed-up"), ReportNames::PlainSpeedup, 2, true, true},
                      {QStringLiteral("vs plain"), ReportNames::VsPlain, 2, true, true}});
    const int cores = report.CoresAllowed();
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("Speed-up against the number of workers (%1 cores allowed)").arg(cores);
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    double most = cores;
    for (const QPointF& point : measured.points)
        most = std::max(most, point.x());
    if (cores > 0)
        bound.points = {{0, 0}, {double(cores), double(cores)}, {most, double(cores)}};
    chart.series.push_back(measured);
    if (!plain.points.empty())
        chart.series.push_back(plain);
    if (!bound.points.empty())
        chart.series.push_back(bound);
    const bool plainMeasured = rows.front().contains(QStringLiteral("plain threads' speed-up"));
    // No chart of the references alone: where no speed-up was measured, the table says why.
    return QStringLiteral("<h2 id=\"scaling\">Scaling</h2>\n<p class=\"note\">Speed-up: sums per second against "
                          "one worker's, with a lone worker measured just before each run.%1</p>\n")
               .arg(plainMeasured ? QStringLiteral(" Plain threads: the same loop on as many plain threads, no "
                                                   "window, measured at once after each run: the machine's own "
                                                   "ideal; vs plain: the speed-up against it.")
                                  : QString())
           + (measured.points.empty() ? QString() : ChartFigure(chart))
           + Html::Table({}, rows, QStringLiteral("scaling")) + leftOut;
}

QString ThroughputSection(const RunReport& report)
{
    const QString one = QLatin1String(ReportNames::ThroughputOneThread);
    const QString all = QLatin1String(ReportNames::ThroughputAllThreads);
    std::vector<std::pair<QString, QString>> rows;
    if (report.Find(one))
        rows.emplace_back(QStringLiteral("one thread"), one);
    if (report.Find(all)) {
        const double threads = report.Median(all, QLatin1String(ReportNames::Threads));
        rows.emplace_back(std::isnan(threads) ? QStringLiteral("all threads")
                                              : QStringLiteral("all %1 threads").arg(threads, 0, 'f', 0),
                          all);
    }
    if (rows.empty())
        return {};
    return QStringLiteral("<h2 id=\"throughput\">Throughput</h2>\n<p class=\"note\">The loop on plain threads, each "
                          "computing it again and again for a fixed time: sums completed per second, as sysbench "
                          "and 7-Zip count (work done in a fixed time).</p>\n")
           + Html::Table({}, FigureRows(report, QStringLiteral("threads"), rows,
                                        {{QStringLiteral("sums per second"), ReportNames::SumsPerSecond, 2},
                                         {QStringLiteral("vs one thread"), ReportNames::VsOneThread, 2}}),
                         QStringLiteral("throughput"));
}

// Each measurement's cores and the other processes' load meanwhile, and those made beside busy
// neighbours named, as the table names them under each section.
QString LoadSection(const RunReport& report)
{
    std::vector<std::pair<QString, QString>> measured;
    for (const RunReport::Measurement& row : report.Measurements())
        if (report.Get(row.name, QLatin1String(ReportNames::OthersLoad))
            || report.Get(row.name, QLatin1String(ReportNames::CoresUsed)))
            measured.emplace_back(row.name, row.name);
    if (measured.empty())
        return {};
    std::vector<QStringList> rows
        = FigureRows(report, QStringLiteral("measurement"), measured,
                     {{QStringLiteral("cores used"), ReportNames::CoresUsed, 2},
                      {QStringLiteral("other processes' load, cores"), ReportNames::OthersLoad, 2}});
    rows.front() << QStringLiteral("neighbours");
    QStringList busy;
    for (std::size_t index = 0; index < measured.size(); ++index) {
        const QString& name = measured[index].first;
        const double load = report.Median(name, QLatin1String(ReportNames::OthersLoad)); // NaN where absent
        const bool beside = BesideBusyNeighbours(load);
        rows[index + 1] << (std::isnan(load) ? QStringLiteral("-")
                            : beside         ? QStringLiteral("busy")
                                             : QStringLiteral("quiet"));
        if (beside)
            busy << QStringLiteral("%1 (%2%3)").arg(name, QString::number(load, 'f', 2), QLatin1String(BusyWithOtherWork));
    }
    const QString threshold = QString::number(BusyLoad);
    const QString summary
        = busy.isEmpty()
              ? QStringLiteral("<p class=\"note\" id=\"busy-neighbours\">No measurement beside busy neighbours: the "
                               "other processes took at most %1 of a core.</p>\n")
                    .arg(threshold)
              : QStringLiteral("<p class=\"warning\" id=\"busy-neighbours\">Measured beside busy neighbours, other "
                               "processes taking more than %1 of a core, so slower than this machine can be: %2.</p>\n")
                    .arg(threshold, Html::Escape(busy.join(QStringLiteral(", "))));
    return QStringLiteral("<h2 id=\"load\">Cores and other work</h2>\n<p class=\"note\">Cores used: the processor "
                          "time the process got over the measurement's time. Other processes' load: the allowed "
                          "cores' busy time less the process's own, over the same time.</p>\n")
           + summary + Html::Table({}, rows, QStringLiteral("load"));
}

QString LagSection(const RunReport& report)
{
    Chart chart;
    chart.kind = Chart::Kind::Bars;
    chart.id = QStringLiteral("chart-lag");
    chart.title = QStringLiteral("UI thread's event-loop lag at each load");
    chart.xTitle = QStringLiteral("load");
    chart.yTitle = QStringLiteral("lag, ms");
    const std::pair<const char*, const char*> quantiles[] = {
        {ReportNames::LagP50, "p50"}, {ReportNames::LagP99, "p99"}, {ReportNames::LagMax, "max"}};
    for (const auto& [figure, label] : quantiles)
        chart.series.push_back({QLatin1String(label), {}});
    std::vector<QStringList> rows{{QStringLiteral("load"), QStringLiteral("p50, ms"), QStringLiteral("p99, ms"),
                                   QStringLiteral("max, ms"), QStringLiteral("samples")}};
    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String("Lag/")) || !report.Get(row.name, QLatin1String(ReportNames::LagP99)))
            continue;
        const int category = int(chart.categories.size());
        chart.categories << LagLoadLabel(row.name, report.CoresAllowed(), LagLabelLength::Short);
        for (std::size_t quantile = 0; quantile < std::size(quantiles); ++quantile) {
            const double value = report.Median(row.name, QLatin1String(quantiles[quantile].first));
            if (!std::isnan(value))
                chart.series[quantile].points.emplace_back(category, value);
        }
        rows.push_back({LagLoadLabel(row.name, report.CoresAllowed()), Figure(report, row.name, QLatin1String(ReportNames::LagP50), 3),
                        Figure(report, row.name, QLatin1String(ReportNames::LagP99), 3),
                        Figure(report, row.name, QLatin1String(ReportNames::LagMax), 3),
                        Figure(report, row.name, QLatin1String(ReportNames::LagSamples), 0)});
    }
    if (chart.categories.isEmpty())
        return {};
    return QStringLiteral("<h2 id=\"lag\">UI thread's lag</h2>\n<p class=\"note\">How late the event loop takes a "
                          "posted event while the workers run; each bar the median over the repeats.</p>\n")
           + ChartFigure(chart) + Html::Table({}, rows);
}

// Every measurement the sections above do not show (priority, burst, start-up and whatever later versions add),
// each of its figures with its spread.
QString OtherSections(const RunReport& report)
{
    QString html;
    QString section;
    for (const RunReport::Measurement& row : report.Measurements()) {
        const QString group = row.name.section(QLatin1Char('/'), 0, 0);
        if (group == QLatin1String("Press") || group == QLatin1String("Scaling") || group == QLatin1String("Lag")
            || row.name.startsWith(QLatin1String(ReportNames::ThroughputPrefix)) || row.samples.empty())
            continue;
        if (group != section) {
            section = group;
            html += QStringLiteral("<h2 id=\"section-%1\">%2</h2>\n").arg(Html::Escape(group.toLower()), Html::Escape(group));
        }
        std::set<QString> figures;
        for (const auto& sample : row.samples)
            for (const auto& [figure, value] : sample)
                figures.insert(figure);
        std::vector<QStringList> rows{{QStringLiteral("figure"), QStringLiteral("median [q1, q3]")}};
        for (const QString& figure : figures)
            rows.push_back({figure == QLatin1String("time") ? QStringLiteral("time, ms") : figure,
                            Figure(report, row.name, figure, 2)});
        html += Html::Table(row.name, rows);
    }
    return html;
}

} // namespace

QString ReportPage(const RunReport& report)
{
    const QString title = QStringLiteral("zenthoral-bench report: %1, %2").arg(report.Host(), report.Date());
    const int repeats = report.Repeats();
    const QString spread = repeats == 1 ? QStringLiteral("Each figure is one measurement.")
                                        : QStringLiteral("Each figure: the median [first quartile, third quartile] "
                                                         "over %1 repeats.")
                                              .arg(repeats);
    return Html::Page(title, VerdictSection(report) + QStringLiteral("<p class=\"note\">%1</p>\n").arg(spread)
                                 + MachineSection(report) + LoadSection(report) + PressSection(report)
                                 + ScalingSection(report) + ThroughputSection(report) + LagSection(report)
                                 + OtherSections(report));
}
