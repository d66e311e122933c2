// A history's performance steps, found by the U test between the runs either side: a step of a size after
// a run is found there with its size, pure noise of the same spread names none, a busy run never starts or
// joins one. On the page: a line stops at a run without a figure, and the comparison's headline charts
// name the runs beyond the median's band.

#include "cli/compare/ComparePage.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/History.h"
#include "cli/compare/HistorySteps.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ChartSvg.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <random>

namespace {

// Normal noise from a fixed seed, the same on every machine and standard library (std::normal_distribution
// is not): Box-Muller over mt19937's own numbers, which the standard fixes.
class Noise {
public:
    explicit Noise(unsigned seed)
        : generator_(seed)
    {
    }
    double Next(double spreadPercent)
    {
        const double u1 = (double(generator_()) + 1) / (double(std::mt19937::max()) + 2);
        const double u2 = (double(generator_()) + 1) / (double(std::mt19937::max()) + 2);
        return 1 + spreadPercent / 100 * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }

private:
    std::mt19937 generator_;
};

// A figure of 9.1e6 run after run, noisy, changed by stepPercent from run stepAfter + 1 on (0: never).
std::vector<double> Figures(int runs, int stepAfter, double stepPercent, double noisePercent, unsigned seed)
{
    Noise noise(seed);
    std::vector<double> figures;
    for (int run = 1; run <= runs; ++run)
        figures.push_back(9.1e6 * noise.Next(noisePercent) * (stepAfter && run > stepAfter ? 1 + stepPercent / 100 : 1));
    return figures;
}

QJsonObject Fixture()
{
    QFile file(QStringLiteral(COMPARE_FIXTURES "/quiet.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// A run of the fixture's, its work done `speed` times as fast (every repeat's and aggregate's time of the
// scaling section divided by it); beside busy neighbours; or without its lone worker.
struct RunShape {
    double speed = 1;
    bool busy = false;
    bool noLoneWorker = false;
    double speedup = 1; // its speed-ups over one worker times this
};

RunReport Shaped(const QJsonObject& base, const RunShape& shape, int run)
{
    QJsonObject report = base;
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    context.insert(QStringLiteral("date"),
                   QStringLiteral("2026-11-%1T09:00:00+00:00").arg(1 + run % 28, 2, 10, QLatin1Char('0')));
    report.insert(QStringLiteral("context"), context);
    QJsonArray kept;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("run_name")).toString();
        if (name.startsWith(QLatin1String("Scaling/"))) {
            if (shape.noLoneWorker && name.startsWith(QLatin1String("Scaling/LoneWorker")))
                continue;
            for (const char* time : {"real_time", "cpu_time"})
                if (entry.contains(QLatin1String(time)))
                    entry.insert(QLatin1String(time), entry.value(QLatin1String(time)).toDouble() / shape.speed);
            if (entry.contains(QStringLiteral("speedup")))
                entry.insert(QStringLiteral("speedup"), entry.value(QStringLiteral("speedup")).toDouble() * shape.speedup);
            if (shape.busy && entry.contains(QStringLiteral("others_load")))
                entry.insert(QStringLiteral("others_load"), 2);
        }
        kept.append(entry);
    }
    report.insert(QStringLiteral("benchmarks"), kept);
    QString error;
    const auto parsed = RunReport::Parse(QJsonDocument(report).toJson(), &error);
    if (!parsed)
        qFatal("%s", qPrintable(error));
    return *parsed;
}

std::vector<ComparedRun> Runs(const std::vector<RunShape>& shapes)
{
    const QJsonObject base = Fixture();
    std::vector<ComparedRun> runs(shapes.size());
    for (std::size_t index = 0; index < shapes.size(); ++index)
        runs[index].report = Shaped(base, shapes[index], int(index));
    NameByOrder(runs);
    CompareRuns(runs);
    return runs;
}

// The figure's element on the page, from its id to its end.
QString FigureOf(const QString& page, const QString& id)
{
    const qsizetype from = page.indexOf(QStringLiteral("id=\"%1\"").arg(id));
    return from < 0 ? QString() : page.mid(from, page.indexOf(QLatin1String("</figure>"), from) - from);
}

// The chart draws a line a segment between two points, each a two-point polyline in the line's colour,
// and every stretch of a line in a group of its own: the stretches and how many segments they have.
std::vector<int> Stretches(const QString& figure, const QString& colour)
{
    std::vector<int> stretches;
    static const QRegularExpression group(QStringLiteral("<g [^>]*>"));
    const QStringList groups = figure.split(group);
    for (const QString& inGroup : groups) {
        const qsizetype start = figure.indexOf(inGroup);
        const QString tag = figure.mid(figure.lastIndexOf(QLatin1String("<g "), start), 240);
        const int segments = int(inGroup.count(QLatin1String("<polyline")));
        if (segments > 0 && tag.contains(QStringLiteral("stroke=\"%1\"").arg(colour)))
            stretches.push_back(segments);
    }
    return stretches;
}

} // namespace

class HistoryStepsTest : public QObject {
    Q_OBJECT

private slots:
    void stepFoundWhereItStarts_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("stepAfter");
        QTest::addColumn<double>("stepPercent");
        QTest::addColumn<double>("within"); // of the size, in percent: the medians of few runs a side are noisy
        QTest::newRow("-17 % after run 30 of 50") << 50 << 30 << -17.0 << 1.0;
        QTest::newRow("-17 % after run 6 of 12") << 12 << 6 << -17.0 << 2.0;
        QTest::newRow("+25 % after run 120 of 200") << 200 << 120 << 25.0 << 1.0;
        QTest::newRow("-6 % after run 5 of 12") << 12 << 5 << -6.0 << 2.5;
        QTest::newRow("-17 % after run 45 of 50, five runs after it") << 50 << 45 << -17.0 << 2.0;
    }

    void stepFoundWhereItStarts()
    {
        QFETCH(int, runs);
        QFETCH(int, stepAfter);
        QFETCH(double, stepPercent);
        QFETCH(double, within);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const std::vector<Step> steps = FindSteps(Figures(runs, stepAfter, stepPercent, 1, seed), {});
            QVERIFY2(steps.size() == 1, qPrintable(QStringLiteral("seed %1: %2 steps").arg(seed).arg(steps.size())));
            QVERIFY2(steps[0].run == std::size_t(stepAfter), // the first run after it, counted from 0
                     qPrintable(QStringLiteral("seed %1: at %2").arg(seed).arg(steps[0].run)));
            QVERIFY2(std::abs(steps[0].ChangePercent() - stepPercent) < within,
                     qPrintable(QStringLiteral("seed %1: %2 %").arg(seed).arg(steps[0].ChangePercent())));
            QVERIFY(steps[0].pValue < SignificantBelow);
        }
    }

    // A slow-down and its fix later: each step found where it starts, each with its own size.
    void twoStepsFoundEach()
    {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::vector<double> figures = Figures(90, 30, -17, 1, seed);
            for (std::size_t run = 60; run < figures.size(); ++run)
                figures[run] /= 0.83;
            const std::vector<Step> steps = FindSteps(figures, {});
            QVERIFY2(steps.size() == 2, qPrintable(QStringLiteral("seed %1: %2 steps").arg(seed).arg(steps.size())));
            QCOMPARE(steps[0].run, std::size_t(30));
            QCOMPARE(steps[1].run, std::size_t(60));
            QVERIFY2(std::abs(steps[0].ChangePercent() + 17) < 1.5, qPrintable(QString::number(steps[0].ChangePercent())));
            QVERIFY2(std::abs(steps[1].ChangePercent() - 20.5) < 1.5, qPrintable(QString::number(steps[1].ChangePercent())));
        }
    }

    // Noise of the steps' spread names no step, at any length. Noise three times as wide names one in at most
    // as many histories as the significance level allows: the best of n splits, taken at its own p, would
    // name one in most.
    void noStepInNoise_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<double>("noisePercent");
        QTest::addColumn<double>("mostWithAStep"); // of the histories
        for (int runs : {2, 12, 50, 200}) {
            QTest::addRow("%d runs, 1 %% noise", runs) << runs << 1.0 << 0.0;
            QTest::addRow("%d runs, 3 %% noise", runs) << runs << 3.0 << SignificantBelow;
        }
    }

    void noStepInNoise()
    {
        QFETCH(int, runs);
        QFETCH(double, noisePercent);
        QFETCH(double, mostWithAStep);
        constexpr unsigned histories = 200;
        QStringList found;
        for (unsigned seed = 1; seed <= histories; ++seed)
            for (const Step& step : FindSteps(Figures(runs, 0, 0, noisePercent, seed), {}))
                found << QStringLiteral("seed %1: %2 % at %3").arg(seed).arg(step.ChangePercent()).arg(step.run);
        QVERIFY2(found.size() <= mostWithAStep * histories, qPrintable(found.join(QStringLiteral("; "))));
    }

    // Busy runs are no part of a step: not its start where the step's first run was busy, not a step of their
    // own where a stretch of them was slow, not its size.
    void busyRunsTakeNoPart_data()
    {
        QTest::addColumn<int>("stepAfter"); // 0: none
        QTest::addColumn<QList<int>>("busy"); // counted from 0
        QTest::addColumn<double>("busySpeed"); // what neighbours made of them
        QTest::addColumn<int>("start"); // -1: no step
        QTest::newRow("the step's first two runs busy") << 30 << QList<int>{30, 31} << 1.0 << 32;
        QTest::newRow("eight slow busy runs, no step") << 0 << QList<int>{20, 21, 22, 23, 24, 25, 26, 27} << 0.5 << -1;
        QTest::newRow("busy runs faster after a step") << 30 << QList<int>{33, 36, 40, 44} << 1.3 << 30;
    }

    void busyRunsTakeNoPart()
    {
        QFETCH(int, stepAfter);
        QFETCH(QList<int>, busy);
        QFETCH(double, busySpeed);
        QFETCH(int, start);
        std::vector<double> figures = Figures(50, stepAfter, -17, 1, 7);
        std::vector<bool> busyRuns(figures.size(), false);
        for (int run : busy) {
            busyRuns[std::size_t(run)] = true;
            figures[std::size_t(run)] *= busySpeed;
        }
        const std::vector<Step> steps = FindSteps(figures, busyRuns);
        QCOMPARE(steps.size(), std::size_t(start < 0 ? 0 : 1));
        if (start < 0)
            return;
        QCOMPARE(steps[0].run, std::size_t(start));
        QVERIFY2(std::abs(steps[0].ChangePercent() + 17) < 1.5, qPrintable(QString::number(steps[0].ChangePercent())));
        // The same figures with the busy ones left out altogether give the same step.
        std::vector<double> quiet = figures;
        for (int run : busy)
            quiet[std::size_t(run)] = NAN;
        const std::vector<Step> without = FindSteps(quiet, {});
        QCOMPARE(without.size(), std::size_t(1));
        QCOMPARE(without[0].ChangePercent(), steps[0].ChangePercent());
    }

    // The page of a history: the step named in its list and marked on the chart with its size, beside the
    // kernel's change, and the runs named one way, in the table and on the charts.
    void historyPageNamesTheStep()
    {
        std::vector<RunShape> shapes;
        const std::vector<double> speeds = Figures(50, 30, -17, 1, 3);
        for (double speed : speeds)
            shapes.push_back({speed / 9.1e6});
        shapes[12].busy = true;
        shapes[12].speed = 0.6; // a busy dip deeper than the step: never one itself
        const std::vector<ComparedRun> runs = Runs(shapes);
        QCOMPARE(runs[30].label, QStringLiteral("run 31"));
        const QString page = ComparePage(runs, RowOrder::Given);
        const qsizetype list = page.indexOf(QLatin1String("<ul class=\"steps\">"));
        QVERIFY(list > 0);
        const QString steps = page.mid(list, page.indexOf(QLatin1String("</ul>"), list) - list);
        QVERIFY2(steps.contains(QStringLiteral("Per core stepped at run 31: ")), qPrintable(steps));
        QVERIFY2(steps.contains(QStringLiteral("Whole machine stepped at run 31: ")), qPrintable(steps));
        QCOMPARE(int(steps.count(QLatin1String("<li>"))), 2);
        static const QRegularExpression size(QStringLiteral("run 31: \\x{2212}(1[67]\\.\\d) %"));
        QVERIFY2(size.match(steps).hasMatch(), qPrintable(steps));
        const QString chart = FigureOf(page, QStringLiteral("chart-history-per-core"));
        QVERIFY2(chart.contains(QStringLiteral("step \u221217.")) || chart.contains(QStringLiteral("step \u221216.")),
                 "no step marker");
        // The table names the runs as the charts do.
        QVERIFY(chart.contains(QLatin1String("<th scope=\"row\">run 31</th>")));
        const QString table = page.left(page.indexOf(QLatin1String("id=\"history\"")));
        QVERIFY2(table.contains(QLatin1String(">run 31<")), "the runs table names run 31 otherwise");
    }

    // A line stops at a run without its figure and starts again after it: as many stretches as the runs
    // with a figure make, and a segment fewer in each than its points.
    void linesBreakWhereARunHasNoFigure_data()
    {
        QTest::addColumn<QList<int>>("missing"); // runs of 12 without the lone worker, counted from 0
        QTest::addColumn<std::vector<int>>("stretches"); // segments of each stretch of the line
        QTest::newRow("none missing") << QList<int>{} << std::vector<int>{11};
        QTest::newRow("the fifth missing") << QList<int>{4} << std::vector<int>{3, 6};
        QTest::newRow("the fifth and sixth missing") << QList<int>{4, 5} << std::vector<int>{3, 5};
        QTest::newRow("the fifth and the ninth missing") << QList<int>{4, 8} << std::vector<int>{3, 2, 2};
        QTest::newRow("the last missing") << QList<int>{11} << std::vector<int>{10};
    }

    void linesBreakWhereARunHasNoFigure()
    {
        QFETCH(QList<int>, missing);
        QFETCH(std::vector<int>, stretches);
        std::vector<RunShape> shapes(12);
        for (std::size_t run = 0; run < shapes.size(); ++run)
            shapes[run].speed = 1 + 0.01 * double(run % 3);
        for (int run : missing)
            shapes[std::size_t(run)].noLoneWorker = true;
        const QString page = ComparePage(Runs(shapes), RowOrder::Given);
        const QString chart = FigureOf(page, QStringLiteral("chart-history-per-core"));
        QVERIFY(!chart.isEmpty());
        QCOMPARE(Stretches(chart, QStringLiteral("#4e79a7")), stretches);
        // The same in a chart of its own: a NaN is a gap.
        Chart line;
        line.id = QStringLiteral("gaps");
        line.series.push_back({QStringLiteral("figure"), {}});
        for (int run = 1; run <= 12; ++run)
            line.series.back().points.emplace_back(run, missing.contains(run - 1) ? NAN : 10.0 + run % 3);
        QCOMPARE(Stretches(ChartFigure(line), QStringLiteral("#4e79a7")), stretches);
    }

    // Beyond ten runs the scaling chart is the runs' median between its quartiles, with only the runs beyond
    // its band drawn and named: not a line a run, one upon the other.
    void scalingDrawsTheMedianAndTheRunsBeyond_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<QList<int>>("worse"); // a speed-up 30 % below the others', counted from 0
        QTest::addColumn<int>("series");
        QTest::newRow("10 runs: a line each") << 10 << QList<int>{3} << 10;
        QTest::newRow("50 runs, two worse") << 50 << QList<int>{9, 19} << 5; // median, quartiles, the two
        QTest::newRow("50 runs, none worse") << 50 << QList<int>{} << 3;
    }

    void scalingDrawsTheMedianAndTheRunsBeyond()
    {
        QFETCH(int, runs);
        QFETCH(QList<int>, worse);
        QFETCH(int, series);
        std::vector<RunShape> shapes(static_cast<std::size_t>(runs));
        for (int run : worse)
            shapes[std::size_t(run)].speedup = 0.7;
        const QString page = ComparePage(Runs(shapes), RowOrder::Ranked);
        const QString chart = FigureOf(page, QStringLiteral("chart-scaling"));
        QVERIFY(!chart.isEmpty());
        QCOMPARE(chart.section(QLatin1String("data-series=\""), 1).section(QLatin1Char('"'), 0, 0), QString::number(series));
        if (runs <= 10)
            return;
        const qsizetype note = page.indexOf(QLatin1String("id=\"chart-scaling-beyond\""));
        QCOMPARE(note > 0, !worse.isEmpty());
        for (int run : worse)
            QVERIFY2(page.mid(note, 400).contains(QStringLiteral("run %1 \u221230.0 % against the median").arg(run + 1)),
                     qPrintable(page.mid(note, 400)));
    }

    // A marker's label is drawn whole within the chart, beside a marker at either end of the runs.
    void markerLabelsStayOnTheChart_data()
    {
        QTest::addColumn<double>("at");
        QTest::newRow("before the second run") << 1.5;
        QTest::newRow("in the middle") << 10.5;
        QTest::newRow("before the last run") << 19.5;
    }

    void markerLabelsStayOnTheChart()
    {
        QFETCH(double, at);
        Chart chart;
        chart.id = QStringLiteral("markers");
        chart.title = QStringLiteral("per core");
        chart.wholeNumberX = true;
        chart.series.push_back({QStringLiteral("per core"), {}});
        for (int run = 1; run <= 20; ++run)
            chart.series.back().points.emplace_back(run, 9.1e6);
        const QString label = QStringLiteral("kernel Linux 6.18.44-fc-v3296 -> Linux 6.19.2");
        chart.markers.push_back({at, label});
        const QString figure = ChartFigure(chart);
        // The text is drawn at the origin of its group, which the group's transform places.
        const qsizetype text = figure.indexOf(QStringLiteral(">%1</text>").arg(label.toHtmlEscaped()));
        QVERIFY(text > 0);
        static const QRegularExpression origin(QStringLiteral("transform=\"matrix\\(1,0,0,1,([-\\d.]+),([-\\d.]+)\\)\""));
        QRegularExpressionMatch last;
        for (auto match = origin.globalMatch(figure.left(text)); match.hasNext();)
            last = match.next();
        QVERIFY(last.hasMatch());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        const double left = last.captured(1).toDouble();
        const double width = QFontMetricsF(font).horizontalAdvance(label);
        QVERIFY2(left >= 0 && left + width <= 720,
                 qPrintable(QStringLiteral("from %1 to %2 of 720").arg(left).arg(left + width)));
    }

    // A comparison of many runs charts each headline figure fastest first, the median's band across it, and
    // names on the chart and beneath it each run beyond the band, and no other.
    void headlineNamesTheRunsBeyondTheBand_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<QList<int>>("slower"); // 20 % slower, counted from 0
        QTest::addColumn<QList<int>>("busy"); // as slow, beside busy neighbours: drawn, never named
        QTest::newRow("50 runs, three 20 % slower") << 50 << QList<int>{7, 18, 41} << QList<int>{};
        QTest::newRow("50 runs, three slower, two busy as slow") << 50 << QList<int>{7, 18, 41} << QList<int>{11, 36};
        QTest::newRow("12 runs, one slower") << 12 << QList<int>{5} << QList<int>{};
        QTest::newRow("12 runs, none slower") << 12 << QList<int>{} << QList<int>{};
        QTest::newRow("2 runs") << 2 << QList<int>{} << QList<int>{};
    }

    void headlineNamesTheRunsBeyondTheBand()
    {
        QFETCH(int, runs);
        QFETCH(QList<int>, slower);
        QFETCH(QList<int>, busy);
        const std::vector<double> noise = Figures(runs, 0, 0, 1, 11);
        std::vector<RunShape> shapes;
        for (int run = 0; run < runs; ++run)
            shapes.push_back(
                {noise[std::size_t(run)] / 9.1e6 * (slower.contains(run) || busy.contains(run) ? 0.8 : 1), busy.contains(run)});
        std::vector<ComparedRun> compared = Runs(shapes);
        for (ComparedRun& run : compared)
            run.label.replace(QLatin1String("run "), QLatin1String("host-")); // a fleet's names
        const QString page = ComparePage(compared, RowOrder::Ranked);
        for (const QString& id : {QStringLiteral("chart-headline-per-core"), QStringLiteral("chart-headline-whole-machine")}) {
            const QString chart = FigureOf(page, id);
            QVERIFY2(!chart.isEmpty(), qPrintable(id));
            const qsizetype note = page.indexOf(QStringLiteral("id=\"%1-beyond\"").arg(id));
            QCOMPARE(note > 0, !slower.isEmpty());
            const QString named = note > 0 ? page.mid(note, page.indexOf(QLatin1String("</p>"), note) - note) : QString();
            static const QRegularExpression run(QStringLiteral("(host-\\d+) \\x{2212}(\\d+\\.\\d) % against the median"));
            QSet<QString> found;
            for (auto match = run.globalMatch(named); match.hasNext();) {
                const auto one = match.next();
                found << one.captured(1);
                QVERIFY2(std::abs(one.captured(2).toDouble() - 20) < 3, qPrintable(one.captured()));
                QVERIFY2(chart.contains(QStringLiteral(">%1</text>").arg(one.captured())), qPrintable(one.captured()));
            }
            QSet<QString> expected;
            for (int index : slower)
                expected << QStringLiteral("host-%1").arg(index + 1);
            QCOMPARE(found, expected);
        }
    }
};


int main(int argc, char** argv)
{
    QApplication application(argc, argv); // the charts are drawn by Qt Charts
    HistoryStepsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_historysteps.moc"
