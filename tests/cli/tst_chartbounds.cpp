// Charts and pages stay the size a person can read whatever one figure is: an absurd figure (1e308 ms of
// lag, the largest double, the smallest above 0) beside real ones is drawn at the axis' edge, marked and
// named, and the chart's table still gives it as it is; real figures far apart are not cut.

#include "cli/compare/ComparePage.h"
#include "cli/report/NumberText.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/ReportPage.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace {

// The lag chart of a report page: p50, p99 and max at four loads, the first figure of max to be replaced.
Chart LagBars(double idleMax)
{
    Chart chart;
    chart.kind = Chart::Kind::Bars;
    chart.id = QStringLiteral("chart-lag");
    chart.title = QStringLiteral("lag at each load");
    chart.xTitle = QStringLiteral("load");
    chart.yTitle = QStringLiteral("lag, ms");
    chart.categories = {QStringLiteral("idle"), QStringLiteral("4 workers"), QStringLiteral("100 workers"),
                        QStringLiteral("16 workers")};
    const double figures[3][4] = {{0.021, 0.013, 0.027, 0.028}, {0.041, 0.48, 1.8, 1.9}, {idleMax, 1.6, 7.8, 4.1}};
    const char* names[] = {"p50", "p99", "max"};
    for (int series = 0; series < 3; ++series) {
        chart.series.push_back({QLatin1String(names[series]), {}});
        for (int category = 0; category < 4; ++category)
            chart.series.back().points.emplace_back(category, figures[series][category]);
    }
    return chart;
}

// A history's figure run after run (a logarithmic axis never: its figures are close), the fifth replaced.
Chart HistoryLine(double fifth)
{
    Chart chart;
    chart.id = QStringLiteral("chart-history");
    chart.title = QStringLiteral("per core, run after run");
    chart.xTitle = QStringLiteral("run");
    chart.yTitle = QStringLiteral("sums per second");
    chart.wholeNumberX = true;
    chart.series.push_back({QStringLiteral("per core"), {}});
    for (int run = 1; run <= 20; ++run)
        chart.series.back().points.emplace_back(run, run == 5 ? fifth : 9.1e6 + 1e4 * run);
    return chart;
}

// A speed-up against the workers, with its bound through 0 (so a linear axis), the last speed-up replaced.
Chart ScalingLines(double last)
{
    Chart chart;
    chart.id = QStringLiteral("chart-scaling");
    chart.title = QStringLiteral("speed-up");
    chart.xTitle = QStringLiteral("workers");
    chart.yTitle = QStringLiteral("speed-up over one worker");
    chart.series.push_back({QStringLiteral("measured"), {{1, 1}, {2, 1.96}, {4, 3.8}, {8, 7.1}, {16, last}}});
    chart.series.push_back({QStringLiteral("ideal"), {{0, 0}, {16, 16}}, ChartSeries::Line::Bound});
    return chart;
}

// The same with the speed-up at the most workers measured, that count replaced.
Chart ScalingWorkers(double most)
{
    Chart chart = ScalingLines(13.5);
    chart.series.front().points.back().setX(most);
    return chart;
}

QString Attribute(const QString& html, const char* name)
{
    const QRegularExpression attribute(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return attribute.match(html).captured(1);
}

// A figure in the chart's table, as a cell or (an x) as a row's heading, as the table writes it.
bool InTable(const QString& html, double value)
{
    const QString number = QString::number(value, 'g', 4);
    const QString figure = QString::fromStdString(NumberText::Figure(value, 2));
    return html.contains(QStringLiteral("<td>%1</td>").arg(figure))
           || html.contains(QStringLiteral("<th scope=\"row\">%1</th>").arg(number));
}

QJsonObject Fixture(const char* name)
{
    QFile file(QStringLiteral(ZENTHORAL_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The fixture's report with the idle load's lag figure (each repeat's and aggregate's) set to value.
std::optional<RunReport> WithIdleLag(const char* figure, double value)
{
    QJsonObject report = Fixture("good.json");
    QJsonArray benchmarks = report.value(QStringLiteral("benchmarks")).toArray();
    for (qsizetype index = 0; index < benchmarks.size(); ++index) {
        QJsonObject entry = benchmarks[index].toObject();
        if (!entry.value(QStringLiteral("run_name")).toString().startsWith(QLatin1String("Lag/Idle")))
            continue;
        if (!std::isnan(value))
            entry.insert(QLatin1String(figure), value);
        benchmarks[index] = entry;
    }
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    QString error;
    return RunReport::Parse(QJsonDocument(report).toJson(), &error);
}

// Bytes of page an absurd figure may add to a chart: its mark and value on the chart (the SVG writes each
// item with its own style), and its name beneath: a few kilobytes, where a grid line a decade was megabytes.
constexpr qsizetype MarkBytes = 4096;

} // namespace

class TestChartBounds : public QObject {
    Q_OBJECT

private slots:
    void absurdFigureKeepsTheChartReadable_data();
    void absurdFigureKeepsTheChartReadable();
    void absurdLagKeepsThePageItsSize_data();
    void absurdLagKeepsThePageItsSize();
};

void TestChartBounds::absurdFigureKeepsTheChartReadable_data()
{
    QTest::addColumn<QString>("chart"); // lag bars, history line, scaling lines with a speed-up or workers replaced
    QTest::addColumn<double>("normal"); // the figure a run would have there
    QTest::addColumn<double>("absurd");
    QTest::addColumn<int>("beyond"); // figures drawn at the axis' edge

    const double largest = std::numeric_limits<double>::max();
    const double smallest = std::numeric_limits<double>::denorm_min();
    QTest::newRow("lag bars, 1e308") << "lag" << 15.0 << 1e308 << 1;
    QTest::newRow("lag bars, the largest double") << "lag" << 15.0 << largest << 1;
    QTest::newRow("lag bars, 1e-300") << "lag" << 15.0 << 1e-300 << 1;
    QTest::newRow("lag bars, the smallest double above 0") << "lag" << 15.0 << smallest << 1;
    // From 0.013 ms to 20 s is less than 7 decades: a real figure, not cut.
    QTest::newRow("lag bars, 20 s, far from the rest but real") << "lag" << 15.0 << 2e4 << 0;
    QTest::newRow("history line, 1e308") << "history" << 9.1e6 << 1e308 << 1;
    // On a linear axis a figure near 0 is drawn where it is, at 0.
    QTest::newRow("history line, 1e-300") << "history" << 9.1e6 << 1e-300 << 0;
    QTest::newRow("scaling lines through 0, 1e308") << "scaling" << 13.5 << 1e308 << 1;
    QTest::newRow("scaling lines through 0, the largest double") << "scaling" << 13.5 << largest << 1;
    QTest::newRow("scaling lines, 1e308 workers") << "workers" << 16.0 << 1e308 << 1;
    QTest::newRow("scaling lines, the largest double of workers") << "workers" << 16.0 << largest << 1;
}

void TestChartBounds::absurdFigureKeepsTheChartReadable()
{
    QFETCH(QString, chart);
    QFETCH(double, normal);
    QFETCH(double, absurd);
    QFETCH(int, beyond);
    const auto make = [&chart](double figure) {
        if (chart == QLatin1String("lag"))
            return LagBars(figure);
        if (chart == QLatin1String("history"))
            return HistoryLine(figure);
        return chart == QLatin1String("workers") ? ScalingWorkers(figure) : ScalingLines(figure);
    };
    const QString usual = ChartFigure(make(normal));
    const QString odd = ChartFigure(make(absurd));
    // A real figure far from the rest widens a logarithmic axis by its decades, a grid line each: within
    // the bound on its decades, which is what keeps the others near the chart's usual size.
    if (beyond > 0)
        QVERIFY2(odd.size() <= usual.size() + MarkBytes,
                 qPrintable(QStringLiteral("%1 bytes against %2 without the figure").arg(odd.size()).arg(usual.size())));
    QCOMPARE(Attribute(usual, "data-beyond"), QStringLiteral("0"));
    QCOMPARE(Attribute(odd, "data-beyond"), QString::number(beyond));
    // Given as it is in the chart's table, and named beneath the chart where it is beyond the axis.
    QVERIFY(InTable(odd, absurd));
    const qsizetype caption = odd.indexOf(QLatin1String("<figcaption"));
    const qsizetype note = odd.indexOf(QLatin1String("<span class=\"chart-beyond\">"), caption);
    QCOMPARE(note > caption, beyond > 0);
    if (note > caption)
        QVERIFY2(odd.mid(note, odd.indexOf(QLatin1String("</span>"), note) - note).contains(QString::number(absurd, 'g', 4)),
                 qPrintable(odd.mid(note, 300)));
}

void TestChartBounds::absurdLagKeepsThePageItsSize_data()
{
    QTest::addColumn<QString>("page"); // report, comparison
    QTest::addColumn<QString>("figure"); // the idle load's lag figure made absurd
    QTest::newRow("report page, max 1e308") << "report"
                                            << "max_ms";
    QTest::newRow("report page, p99 1e308") << "report"
                                            << "p99_ms";
    // Its lag chart shows the p99 of each run.
    QTest::newRow("comparison page, p99 1e308") << "comparison"
                                                << "p99_ms";
}

// The page a run with one absurd lag figure makes is as large as the run's own, near enough, and says
// which figure is beyond its chart's axis.
void TestChartBounds::absurdLagKeepsThePageItsSize()
{
    QFETCH(QString, page);
    QFETCH(QString, figure);
    const auto usual = WithIdleLag("max_ms", NAN);
    const auto odd = WithIdleLag(figure.toLatin1().constData(), 1e308);
    QVERIFY(usual && odd);
    const auto make = [&page, &usual](const RunReport& report) {
        if (page == QLatin1String("report"))
            return ReportPage(report);
        std::vector<ComparedRun> runs(2);
        runs[0].label = QStringLiteral("first");
        runs[0].report = *usual;
        runs[1].label = QStringLiteral("second");
        runs[1].report = report;
        CompareRuns(runs);
        return ComparePage(runs, RowOrder::Ranked);
    };
    const QString normalPage = make(*usual);
    const QString absurdPage = make(*odd);
    QVERIFY2(
        absurdPage.size() <= normalPage.size() + MarkBytes,
        qPrintable(QStringLiteral("%1 bytes against %2 without the figure").arg(absurdPage.size()).arg(normalPage.size())));
    const qsizetype lag = absurdPage.indexOf(QLatin1String("id=\"chart-lag\""));
    QVERIFY(lag > 0);
    QCOMPARE(Attribute(absurdPage.mid(lag), "data-beyond"), QStringLiteral("1"));
    QVERIFY(absurdPage.indexOf(QLatin1String("chart-beyond"), lag) > lag);
}

QTEST_MAIN(TestChartBounds)
#include "tst_chartbounds.moc"
