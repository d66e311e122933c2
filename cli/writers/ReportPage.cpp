/*
 * Composes the HTML page of one run from fragments: each helper reads the report and returns a
 * piece of markup, and ReportPage joins the pieces in reading order and hands them to Html::Page.
 * The rows come ready from the section builders; here they get their markup, and the scaling and
 * lag sections a chart each. The helpers share no state, so their order matters only to the
 * reader. Text set between tags here is escaped first, while the page title, the tables and the
 * charts go as plain data to other writers.
 */
#include "ReportPage.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportSections.h"
#include "cli/report/ReportVerdict.h"
#include "cli/report/RunReport.h"

#include <algorithm>
#include <set>

namespace {

// The verdict first: its colour follows it, and a finding missed or failed is marked in words, not by colour alone.
QString VerdictSection(const RunReport& report)
{
    const Verdict verdict = JudgeReport(report);
    // Any level but Good and Caution is shown as failed, so a level added later would show as the
    // worst, not as fine.
    const QString level = verdict.level == Verdict::Level::Good      ? QStringLiteral("good")
                          : verdict.level == Verdict::Level::Caution ? QStringLiteral("caution")
                                                                     : QStringLiteral("failed");
    // All values go into one arg call, which fills the places in a single pass, so a %1 inside the
    // headline stays as text. Chained calls would take it for a place to fill. The other templates
    // with several values do the same.
    QString html = QStringLiteral("<section class=\"verdict %1\" id=\"verdict\" data-sums-right=\"%2\">"
                                  "<p><strong id=\"verdict-summary\">%3</strong></p>")
                       .arg(level, verdict.SumsRight() ? QStringLiteral("yes") : QStringLiteral("no"),
                            Html::Escape(verdict.headline));
    html += QStringLiteral("<ul id=\"verdict-meanings\">");
    for (const QString& meaning : verdict.meanings)
        html += QStringLiteral("<li>%1</li>").arg(Html::Escape(meaning));
    html += QStringLiteral("</ul>");
    if (!verdict.errors.isEmpty()) {
        // Errors of the measurement alone are no failure, and are not marked as one.
        html += QStringLiteral("<ul class=\"%1\" id=\"errors\">")
                    .arg(OnlyTheMeasurementFailed(report) ? QStringLiteral("unmeasured") : QStringLiteral("failed-text"));
        for (const QString& error : verdict.errors)
            html += QStringLiteral("<li>%1</li>").arg(Html::Escape(error));
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("<table class=\"findings\"><thead><tr><th scope=\"col\">what</th><th scope=\"col\">this "
                           "run</th><th scope=\"col\">what a person feels</th><th scope=\"col\">met?</th></tr></thead>"
                           "<tbody>");
    for (const Finding& finding : verdict.findings)
        html += QStringLiteral("<tr><th scope=\"row\">%1</th><td>%2</td><td>%3</td><td class=\"standing %4\">%5</td></tr>")
                    .arg(Html::Escape(finding.what), Html::Escape(finding.figure), Html::Escape(finding.threshold),
                         StandingName(finding.standing), Html::Escape(StandingMark(finding.standing)));
    html += QStringLiteral("</tbody></table></section>\n");
    // The banner is a block of its own after the verdict's section has closed, and is left out
    // when there is no text for it.
    if (!verdict.busyBanner.isEmpty())
        html += QStringLiteral("<div class=\"banner\" id=\"busy-banner\"><p><strong>%1</strong></p><p>%2</p></div>\n")
                    .arg(Html::Escape(QLatin1String(BusyEffect)), Html::Escape(verdict.busyBanner));
    return html;
}

// The speed-up against the workers, beside the plain threads' and the bound of the cores allowed.
QString ScalingChart(const RunReport& report)
{
    ChartSeries measured{QStringLiteral("the program"), {}};
    ChartSeries plain{QStringLiteral("plain threads: the machine's own ideal"), {}, ChartSeries::Line::Reference};
    ChartSeries bound{QStringLiteral("linear to the cores, then flat"), {}, ChartSeries::Line::Bound};
    for (const RunReport::Measurement& row : report.Measurements()) {
        if (!row.name.startsWith(QLatin1String(ReportNames::PressesPrefix)))
            continue;
        // A NaN median stands for a figure that is not there. The two speed-ups are tested apart,
        // so a row with only one of them still gives that one its point, while a row without a
        // worker count gives none.
        const double workers = report.Median(row.name, QLatin1String(ReportNames::Workers));
        const double speedup = report.Median(row.name, QLatin1String(ReportNames::Speedup));
        const double plainSpeedup = report.Median(row.name, QLatin1String(ReportNames::PlainSpeedup));
        if (!std::isnan(workers) && !std::isnan(speedup))
            measured.points.emplace_back(workers, speedup);
        if (!std::isnan(workers) && !std::isnan(plainSpeedup))
            plain.points.emplace_back(workers, plainSpeedup);
    }
    // No chart of the references alone: where no speed-up was measured, the table says why.
    if (measured.points.empty())
        return {};
    const int cores = report.CoresAllowed();
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("Speed-up against the number of workers (%1 cores allowed)").arg(cores);
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    // The bound has to reach as far right as the measured points. With 4 cores and runs of up to 8
    // workers it goes through (0, 0), (4, 4) and (8, 4); with no run above 4 workers its last two
    // points fall together.
    double most = cores;
    for (const QPointF& point : measured.points)
        most = std::max(most, point.x());
    bound.points = {{0, 0}, {double(cores), double(cores)}, {most, double(cores)}};
    chart.series.push_back(measured);
    if (!plain.points.empty())
        chart.series.push_back(plain);
    chart.series.push_back(bound);
    return ChartFigure(chart);
}

// The lag at each load, each bar the median over the repeats.
QString LagChart(const RunReport& report)
{
    Chart chart;
    chart.kind = Chart::Kind::Bars;
    chart.id = QStringLiteral("chart-lag");
    chart.title = QStringLiteral("UI thread's event-loop lag at each load, the median over the repeats");
    chart.xTitle = QStringLiteral("load");
    chart.yTitle = QStringLiteral("lag, ms");
    // The machine's floor and the toolkit's beside the program's, where the report measured them.
    const std::pair<const char*, const char*> quantiles[] = {{ReportNames::LagP50, "p50"},
                                                             {ReportNames::LagP99, "p99"},
                                                             {ReportNames::LagMax, "max"},
                                                             {ReportNames::Floor::P99, "the machine's floor, p99"},
                                                             {ReportNames::Floor::Max, "the machine's floor, max"},
                                                             {ReportNames::Loop::P99, "the bare event loop, p99"},
                                                             {ReportNames::Loop::Max, "the bare event loop, max"}};
    // One series for each quantile, made before any row is read, so that a quantile's index in the
    // array is also the index of its series while the points are filled in.
    for (const auto& [figure, label] : quantiles)
        chart.series.push_back({QLatin1String(label), {}});
    for (const RunReport::Measurement& row : report.Measurements()) {
        // A lag row for which the report gives no p99 is passed over before it gets a category, so
        // it leaves no gap on the axis.
        if (!row.name.startsWith(QLatin1String(ReportNames::LagPrefix))
            || !report.Get(row.name, QLatin1String(ReportNames::LagP99)))
            continue;
        // The index is taken before the label is appended: the first load gets 0, the next 1. It
        // becomes the x of the load's points, so these two steps must keep their order.
        const int category = int(chart.categories.size());
        chart.categories << LagLoadLabel(row.name, report.CoresAllowed(), LagLabelLength::Short);
        for (std::size_t quantile = 0; quantile < std::size(quantiles); ++quantile) {
            // A load lacking this quantile gives no bar for it but keeps its category, so the bars
            // of the other loads stay at their own labels.
            const double value = report.Median(row.name, QLatin1String(quantiles[quantile].first));
            if (!std::isnan(value))
                chart.series[quantile].points.emplace_back(category, value);
        }
    }
    // This has to wait until all points are in, as erasing shifts the indices the loop above
    // relies on. It drops each series no load had a figure for, such as the machine's floor in a
    // report without one.
    std::erase_if(chart.series, [](const ChartSeries& series) { return series.points.empty(); });
    return chart.categories.isEmpty() ? QString() : ChartFigure(chart);
}

// Empty lines give no paragraph, so a caller can pass a caption, a legend or a note that may be
// empty without testing it first.
QString Paragraphs(const QString& cssClass, const QStringList& lines)
{
    QString html;
    for (const QString& line : lines)
        if (!line.isEmpty())
            html += QStringLiteral("<p class=\"%1\">%2</p>\n").arg(cssClass, Html::Escape(line));
    return html;
}

// A section as the table shows it: its caption, its tables, its notes and its busy neighbours.
QString Section(const RunReport& report, const SectionRows& section, const QString& chart = {})
{
    // A line break in the caption becomes a space, so that it reads as one paragraph and the
    // browser sets its lines. The chart goes in unescaped, so what is passed for it must be
    // finished markup or empty.
    QString html = QStringLiteral("<h2 id=\"%1\">%2</h2>\n").arg(Html::Escape(section.id), Html::Escape(section.title))
                   + Paragraphs(QStringLiteral("note"), {QString(section.caption).replace(QLatin1Char('\n'), QLatin1Char(' '))})
                   + chart;
    for (const SectionRows::Table& table : section.tables)
        html += Html::Table({}, table.rows, section.id, table.headed ? Html::Header::FirstRow : Html::Header::None);
    html += Paragraphs(QStringLiteral("warning left-out"), section.notes);
    // The test keeps the words before the list from standing there with no names after them.
    if (const auto busy = BusyMeasurements(report, section.measurements); !busy.empty())
        html += Paragraphs(QStringLiteral("warning"),
                           {QStringLiteral("Busy neighbours: ") + BusyList(busy) + QLatin1Char('.')});
    return html;
}

// Each measurement's cores and the other processes' load meanwhile.
QString LoadSection(const RunReport& report)
{
    const SectionRows load = LoadRows(report);
    // Without load rows the summary is left out too, since it would speak of other processes with
    // no row to bear it out.
    if (load.tables.empty())
        return {};
    const QString summary = BusyMeasurements(report).empty()
                                ? QStringLiteral("No measurement beside busy neighbours: the other processes took at "
                                                 "most %1 of a core.")
                                      .arg(QString::number(BusyLoad))
                                : QStringLiteral("The measurements marked busy were made beside busy neighbours (see "
                                                 "the top of the page).");
    SectionRows shown = load;
    shown.measurements.clear(); // named at the top already
    return Section(report, shown)
           + QStringLiteral("<p class=\"note\" id=\"busy-neighbours\">%1</p>\n").arg(Html::Escape(summary));
}

// Every measurement the sections do not show, as a later version may add, each of its figures under its own name.
QString OtherSections(const RunReport& report)
{
    // This list is kept by hand beside ReportSections: a section added there needs its prefix here
    // as well, or its measurements appear a second time under a heading of their own.
    std::set<QString> shown;
    for (const char* prefix : {ReportNames::Press, "Scaling/", ReportNames::LagPrefix, "Priority/", ReportNames::BurstPrefix,
                               "Startup/", ReportNames::ThroughputPrefix})
        shown.insert(QLatin1String(prefix));
    QString html;
    QString group;
    for (const RunReport::Measurement& row : report.Measurements()) {
        // A prefix ending in a slash covers every name beneath it; one without a slash covers that
        // exact name only. So "Startup/" takes in "Startup/x", but neither "Startup" alone nor
        // "StartupOther/x".
        const bool known = std::any_of(shown.begin(), shown.end(), [&](const QString& prefix) {
            return row.name == prefix || (prefix.endsWith(QLatin1Char('/')) && row.name.startsWith(prefix));
        });
        // A measurement without samples has no figures to list, and is passed over before it could
        // open a group's heading with nothing beneath it.
        if (known || row.samples.empty())
            continue;
        // The group is the part of the name before the first slash. A heading is written where it
        // differs from that of the last row shown, so the rows of one group must stand together to
        // share one heading.
        if (const QString first = row.name.section(QLatin1Char('/'), 0, 0); first != group) {
            group = first;
            html += QStringLiteral("<h2 id=\"section-%1\">%2</h2>\n").arg(Html::Escape(group.toLower()), Html::Escape(group));
        }
        // The union over the samples, as one repeat may hold a figure that another lacks. The set
        // gives each figure once, in the order of the names.
        std::set<QString> figures;
        for (const auto& sample : row.samples)
            for (const auto& [figure, value] : sample)
                figures.insert(figure);
        std::vector<QStringList> rows;
        for (const QString& figure : figures)
            rows.push_back({figure == QLatin1String(ReportNames::Time) ? QStringLiteral("time, ms") : figure,
                            RunReport::Text(report.Get(row.name, figure), 2)});
        html += Html::Table(row.name, rows, {}, Html::Header::None);
    }
    return html;
}

} // namespace

QString ReportPage(const RunReport& report)
{
    const QString title = QStringLiteral("zenthoral-bench report: %1, %2").arg(report.Host(), report.Date());
    const std::vector<SectionRows> sections = ReportSections(report);
    QString body = VerdictSection(report) + Paragraphs(QStringLiteral("note"), {SpreadLegend(report)})
                   + Section(report, MachineRows(report)) + LoadSection(report);
    // The chart is picked by the section's id, so "scaling" and "lag" must match the ids
    // ReportSections gives. Any other section gets an empty string, which adds nothing to its
    // markup; so does a chart function that found no points to draw.
    for (const SectionRows& section : sections)
        body += Section(report, section,
                        section.id == QLatin1String("scaling") ? ScalingChart(report)
                        : section.id == QLatin1String("lag")   ? LagChart(report)
                                                               : QString());
    const QString sums = SumsRightLine(report);
    return Html::Page(title,
                      body + OtherSections(report) + (sums.isEmpty() ? QString() : Paragraphs(QStringLiteral("note"), {sums})));
}
