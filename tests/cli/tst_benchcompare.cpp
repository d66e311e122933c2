// zenthoral-bench compare as its users run it, on reports of a real run (fixtures/compare, made by its
// make_fixtures.py): runs side by side, the reasons a run is not comparable, bad input refused with the file
// named, and this machine's saved history. Then the comparison in process: the U test against scipy's, each
// figure's direction, the regression gate on reports that lie or hold what no measurement gives, busy
// measurements never judged, the history in time.

#include "BenchProcess.h"

#include "cli/compare/ComparePage.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/History.h"
#include "cli/compare/MannWhitney.h"
#include "cli/compare/RegressionGate.h"
#include "cli/compare/SavedResults.h"
#include "cli/report/BusyNeighbours.h"
#include "cli/report/NumberText.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ChartSvg.h"
#include "cli/writers/HtmlText.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>
#include <functional>

namespace {

// The tables are read cell by cell, so at a width that holds each in one block; the layouts that fit a
// terminal are the text table's own test's.
Outcome RunBench(const QStringList& arguments, QProcessEnvironment environment)
{
    if (!environment.contains(QStringLiteral("COLUMNS")))
        environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("1000"));
    return Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), arguments, environment);
}

Outcome RunCompare(const QStringList& arguments)
{
    return RunBench(arguments, QProcessEnvironment::systemEnvironment());
}

QJsonObject Parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

QByteArray Serialize(const QJsonObject& report)
{
    return QJsonDocument(report).toJson();
}

QJsonObject WithContext(QJsonObject report, const QString& key, const QJsonValue& value)
{
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    if (value.isUndefined())
        context.remove(key);
    else
        context.insert(key, value);
    report.insert(QStringLiteral("context"), context);
    return report;
}

// The report as a run that measured the machine's floor beside every lag load would have it: the
// floor's p99 at 1/2.5 of the program's.
QJsonObject WithFloor(QJsonObject report)
{
    QJsonArray benchmarks;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString().startsWith(QStringLiteral("Lag/"))) {
            entry.insert(QStringLiteral("p99_vs_floor"), 2.5);
            entry.insert(QStringLiteral("floor_p99_ms"), entry.value(QStringLiteral("p99_ms")).toDouble() / 2.5);
        }
        benchmarks.append(entry);
    }
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    return report;
}

// The median of a measurement's figure (its time, in ms, by default) as the report model computes it from
// the repeats; NaN for none.
double Median(const QJsonObject& report, const QString& measurement, const QString& figure = QStringLiteral("time"))
{
    QString error;
    const auto model = RunReport::Parse(QJsonDocument(report).toJson(), &error);
    return model ? model->Median(measurement, figure) : NAN;
}

// The report without the measurements whose names start so.
QJsonObject Without(QJsonObject report, const QString& prefix)
{
    QJsonArray kept;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray())
        if (!value.toObject().value(QStringLiteral("run_name")).toString().startsWith(prefix))
            kept.append(value);
    report.insert(QStringLiteral("benchmarks"), kept);
    return report;
}

// As a version before the plain loop, the cores used, the others' load and the throughput wrote it.
QJsonObject Older(QJsonObject report)
{
    QJsonArray kept;
    for (const QJsonValue& value :
         Without(report, QStringLiteral("Throughput/")).value(QStringLiteral("benchmarks")).toArray()) {
        QJsonObject entry = value.toObject();
        for (const char* later : {"plain_speedup", "vs_plain", "cores_used", "others_load"})
            entry.remove(QLatin1String(later));
        kept.append(entry);
    }
    report.insert(QStringLiteral("benchmarks"), kept);
    return report;
}

// The report with a counter of the measurements whose names start so changed, in every repeat and
// aggregate that has it.
QJsonObject WithCounter(QJsonObject report, const QString& prefix, const QString& counter,
                        const std::function<double(double)>& change)
{
    QJsonArray benchmarks;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString().startsWith(prefix) && entry.contains(counter))
            entry.insert(counter, change(entry.value(counter).toDouble()));
        benchmarks.append(entry);
    }
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    return report;
}

QJsonObject WithOthersLoad(const QJsonObject& report, const QString& prefix, double load)
{
    return WithCounter(report, prefix, QStringLiteral("others_load"), [load](double) { return load; });
}

// The report with its press's first repeat failed on a wrong sum, as the run writes one.
QJsonObject WithWrongSum(QJsonObject report)
{
    QJsonArray benchmarks = report.value(QStringLiteral("benchmarks")).toArray();
    for (qsizetype index = 0; index < benchmarks.size(); ++index)
        if (benchmarks[index].toObject().value(QStringLiteral("run_name")).toString().startsWith(QStringLiteral("Press/"))) {
            benchmarks[index] = QJsonObject{{QStringLiteral("name"), QStringLiteral("Press/process_time/manual_time")},
                                            {QStringLiteral("run_name"), QStringLiteral("Press/process_time/manual_time")},
                                            {QStringLiteral("run_type"), QStringLiteral("iteration")},
                                            {QStringLiteral("error_occurred"), true},
                                            {QStringLiteral("error_message"), QStringLiteral("Press: wrong sum")}};
            break;
        }
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    return report;
}

// The report with only its first repeats, as a run of so many repeats writes it.
QJsonObject FirstRepeats(QJsonObject report, int repeats)
{
    QJsonArray kept;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray())
        if (value.toObject().value(QStringLiteral("run_type")).toString() == QLatin1String("iteration")
            && value.toObject().value(QStringLiteral("repetition_index")).toInt() < repeats)
            kept.append(value);
    report.insert(QStringLiteral("benchmarks"), kept);
    return WithContext(report, QStringLiteral("repeats"), QString::number(repeats));
}

// The report's text with one field of each repeat of a measurement written as given: "NaN", "0", or a
// number no other way of making JSON writes.
QByteArray WithRepeatsField(const QJsonObject& report, const QString& measurement, const QString& field, const QString& written,
                            int repeats = INT_MAX)
{
    QString text = QString::fromUtf8(Serialize(report));
    const QRegularExpression entry(
        QStringLiteral("\\{[^{}]*\"run_name\": \"%1/[^{}]*\\}").arg(QRegularExpression::escape(measurement)));
    const QRegularExpression value(QStringLiteral("(\"%1\": )[^,\\n}]+").arg(QRegularExpression::escape(field)));
    QString changed;
    qsizetype from = 0;
    int done = 0;
    for (auto match = entry.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        changed += text.mid(from, found.capturedStart() - from);
        QString one = found.captured();
        if (done++ < repeats)
            one.replace(value, QStringLiteral("\\1") + written);
        changed += one;
        from = found.capturedEnd();
    }
    return (changed + text.mid(from)).toUtf8();
}

// The report with its measurement's aggregates as the run writes them, computed from its repeats; then each
// repeat's time times `factor`, the aggregates left as they were.
QJsonObject WithStaleAggregates(QJsonObject report, const QString& measurement, double factor)
{
    QJsonArray benchmarks = report.value(QStringLiteral("benchmarks")).toArray();
    std::vector<double> times;
    for (qsizetype index = 0; index < benchmarks.size(); ++index) {
        QJsonObject entry = benchmarks[index].toObject();
        if (!entry.value(QStringLiteral("run_name")).toString().startsWith(measurement + QLatin1Char('/')))
            continue;
        times.push_back(entry.value(QStringLiteral("real_time")).toDouble());
        entry.insert(QStringLiteral("real_time"), times.back() * factor);
        benchmarks[index] = entry;
    }
    for (const auto& [name, p] : {std::pair{"median", 0.5}, std::pair{"q1", 0.25}, std::pair{"q3", 0.75}})
        benchmarks.append(QJsonObject{{QStringLiteral("run_name"), measurement + QStringLiteral("/process_time/manual_time")},
                                      {QStringLiteral("run_type"), QStringLiteral("aggregate")},
                                      {QStringLiteral("aggregate_name"), QLatin1String(name)},
                                      {QStringLiteral("time_unit"), QStringLiteral("ms")},
                                      {QStringLiteral("real_time"), RunReport::Quantile(times, p)}});
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    return report;
}

// A figure as the comparison's table shows it: two decimals, "-" for none.
QString Cell(double figure)
{
    return std::isnan(figure) ? QStringLiteral("-") : QString::number(figure, 'f', 2);
}

// A cell of the differences: the median alone where one repeat counted, else followed by its quartiles.
bool ShowsMedian(const QString& cell, double median)
{
    return cell == Cell(median) || cell.startsWith(Cell(median) + QStringLiteral(" ["));
}

QString Fixture(const QString& name)
{
    return QStringLiteral(COMPARE_FIXTURES "/") + name + QStringLiteral(".json");
}

// The fixtures' runs loaded and compared, as compare does.
std::vector<ComparedRun> Compared(const QStringList& names)
{
    QStringList files;
    for (const QString& name : names)
        files << Fixture(name);
    QString error;
    auto runs = LoadRuns(files, &error);
    if (!runs)
        qFatal("%s", qPrintable(error));
    CompareRuns(*runs);
    return *runs;
}

const Difference* Find(const std::vector<Difference>& differences, const QString& figureStart)
{
    for (const Difference& difference : differences)
        if (difference.figure.startsWith(figureStart))
            return &difference;
    return nullptr;
}

using Samples = std::vector<double>;

// The table's row for a run: its cells, split where the table puts two spaces or more.
QStringList Row(const QByteArray& table, const QString& label)
{
    for (const QString& line : QString::fromUtf8(table).split(QLatin1Char('\n'))) {
        QStringList cells = line.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
        if (!cells.isEmpty() && cells.first() == label)
            return cells;
    }
    return {};
}

} // namespace

class BenchCompareTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Whether either run measured a speed-up; beside busy neighbours each repeat may be marked busy instead.
    bool AnySpeedup() const
    {
        for (const QByteArray* report : {&first_, &second_})
            for (const QString& presses : {QStringLiteral("Scaling/Presses:1"), QStringLiteral("Scaling/Presses:2")})
                if (!std::isnan(Median(Parse(*report), presses, QStringLiteral("speedup"))))
                    return true;
        return false;
    }

    QByteArray first_;
    QByteArray second_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Two reports of a real run (fixtures/compare): as many repeats as a comparison asks, a lone worker,
        // two press counts, the lag and a short throughput. The reports, not a run: compare reads files.
        first_ = FileBytes(Fixture(QStringLiteral("quiet")));
        second_ = FileBytes(Fixture(QStringLiteral("same")));
        QVERIFY(!first_.isEmpty() && !second_.isEmpty());
        QVERIFY(WriteFileBytes(Path(QStringLiteral("first.json")), first_));
        QVERIFY(WriteFileBytes(Path(QStringLiteral("second.json")), second_));
    }

    void comparesTwoRuns()
    {
        const QString page = Path(QStringLiteral("comparison.html"));
        const Outcome compare = RunCompare({QStringLiteral("compare"), Path(QStringLiteral("first.json")),
                                            Path(QStringLiteral("second.json")), QStringLiteral("--out=") + page});
        QCOMPARE(compare.exitCode, 0);
        QVERIFY2(compare.err.isEmpty(), compare.err.constData());
        QStringList ranks;
        QStringList expectedRanks;
        for (const auto& [label, report] :
             {std::pair{QStringLiteral("first"), &first_}, std::pair{QStringLiteral("second"), &second_}}) {
            const QStringList row = Row(compare.out, label);
            QVERIFY2(row.size() >= 8, qPrintable(QString::fromUtf8(compare.out)));
            // Per core: sums per second of the lone worker's median; on a busy machine marked, and unranked.
            QString error;
            const auto model = RunReport::Parse(*report, &error);
            QVERIFY2(model, qPrintable(error));
            const QString lone = QStringLiteral("Scaling/LoneWorker");
            const bool busy = model->Busy(lone);
            QCOMPARE(row[4], QString::number(1000 / model->Median(lone, QStringLiteral("time")), 'f', 2)
                                 + (busy ? QStringLiteral(" (busy)") : QString()));
            ranks << row[5];
            expectedRanks << (busy ? QStringLiteral("-")
                                   : QString::number(expectedRanks.size() + 1 - expectedRanks.count(QStringLiteral("-"))));
        }
        ranks.sort();
        expectedRanks.sort();
        QCOMPARE(ranks, expectedRanks);
        QVERIFY(compare.out.contains("How the second run differs from the first."));
        const QByteArray html = FileBytes(page);
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        // Beside busy neighbours every repeat may be left out of the speed-up: then no scaling chart.
        if (AnySpeedup())
            QVERIFY(html.contains("id=\"chart-scaling\""));
        else
            QVERIFY(!html.contains("id=\"chart-scaling\""));
    }


    // The throughput of all threads and the speed-up against the plain loop's at the largest worker count
    // the runs have in common, each run's own figure or "-"; no column where no run has the figure.
    void carriesThroughputAndVsPlain_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<QString>("vsPlain"); // the column's header; empty: no such column
        QTest::addColumn<int>("workers"); // the worker count whose figures it shows; 0: none
        QTest::addColumn<bool>("throughput"); // whether the throughput has a column
        QTest::addColumn<QStringList>("differences"); // the rows of these figures in the two runs' differences
        const QJsonObject first = Parse(first_);
        const QJsonObject second = Parse(second_);
        const QString throughput = QStringLiteral("throughput, all threads, sums/s");
        const QString one = QStringLiteral("Scaling/Presses:1 vs plain");
        const QString two = QStringLiteral("Scaling/Presses:2 vs plain");
        QTest::newRow("both measured all") << first << second << "vs plain (8 workers)" << 8 << true
                                           << QStringList{one, two, throughput};
        QTest::newRow("one without the larger count") << first << Without(second, QStringLiteral("Scaling/Presses:2"))
                                                      << "vs plain (4 workers)" << 4 << true << QStringList{one, throughput};
        QTest::newRow("one without the throughput") << Without(first, QStringLiteral("Throughput/")) << second
                                                    << "vs plain (8 workers)" << 8 << true << QStringList{one, two};
        QTest::newRow("an older run") << first << Older(second) << "vs plain (8 workers)" << 8 << true << QStringList{};
        QTest::newRow("both older") << Older(first) << Older(second) << "" << 0 << false << QStringList{};
        QTest::newRow("no count in common")
            << Without(first, QStringLiteral("Scaling/Presses:2")) << Without(second, QStringLiteral("Scaling/Presses:1"))
            << "vs plain (no worker count in common)" << 0 << true << QStringList{throughput};
    }

    void carriesThroughputAndVsPlain()
    {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(QString, vsPlain);
        QFETCH(int, workers);
        QFETCH(bool, throughput);
        QFETCH(QStringList, differences);
        for (const QByteArray* report : {&first_, &second_})
            for (const QString& presses : {QStringLiteral("Scaling/Presses:1"), QStringLiteral("Scaling/Presses:2")})
                if (std::isnan(Median(Parse(*report), presses, QStringLiteral("vs_plain"))))
                    QSKIP("the runs made for this test met busy neighbours: a speed-up was left out, so there is no "
                          "vs plain to compare");
        QVERIFY(WriteFileBytes(Path(QStringLiteral("a.json")), Serialize(a)));
        QVERIFY(WriteFileBytes(Path(QStringLiteral("b.json")), Serialize(b)));
        const Outcome compare = RunCompare(
            {QStringLiteral("compare"), Path(QStringLiteral("a.json")), Path(QStringLiteral("b.json"))});
        QCOMPARE(compare.exitCode, 0);
        const QString text = QString::fromUtf8(compare.out);
        const QStringList header = Row(compare.out, QStringLiteral("run"));
        const QString throughputHeader = QStringLiteral("throughput, all threads, sums/s");
        QCOMPARE(header.contains(throughputHeader), throughput);
        QCOMPARE(header.filter(QStringLiteral("vs plain")), vsPlain.isEmpty() ? QStringList{} : QStringList{vsPlain});
        for (const auto& [label, report] : {std::pair{QStringLiteral("a"), &a}, std::pair{QStringLiteral("b"), &b}}) {
            const QStringList row = Row(compare.out, label);
            QVERIFY2(row.size() == header.size(), qPrintable(text));
            if (throughput)
                QCOMPARE(row[header.indexOf(throughputHeader)],
                         Cell(Median(*report, QStringLiteral("Throughput/AllThreads"), QStringLiteral("sums_per_second"))));
            if (!vsPlain.isEmpty())
                QCOMPARE(row[header.indexOf(vsPlain)],
                         Cell(workers ? Median(*report, QStringLiteral("Scaling/Presses:%1").arg(workers / 4),
                                               QStringLiteral("vs_plain"))
                                      : NAN));
        }
        // Each figure's row in the differences of the two, each run's median first in its cell.
        const std::pair<QString, std::pair<QString, QString>> figures[] = {
            {QStringLiteral("Scaling/Presses:1 vs plain"), {QStringLiteral("Scaling/Presses:1"), QStringLiteral("vs_plain")}},
            {QStringLiteral("Scaling/Presses:2 vs plain"), {QStringLiteral("Scaling/Presses:2"), QStringLiteral("vs_plain")}},
            {throughputHeader, {QStringLiteral("Throughput/AllThreads"), QStringLiteral("sums_per_second")}}};
        for (const auto& [figure, where] : figures) {
            const QStringList row = Row(compare.out, figure);
            QVERIFY2(row.isEmpty() != differences.contains(figure), qPrintable(figure + QLatin1Char('\n') + text));
            if (!row.isEmpty())
                QVERIFY2(row.size() == 8 && ShowsMedian(row[1], Median(a, where.first, where.second))
                             && ShowsMedian(row[2], Median(b, where.first, where.second)),
                         qPrintable(row.join(QLatin1Char('|'))));
        }
    }

    // Google Benchmark's JSON writes a figure that is not a number as NaN: that figure alone is absent.
    void readsFiguresThatAreNotNumbersAsAbsent()
    {
        const QString other = Path(QStringLiteral("nan.json"));
        QByteArray report = second_;
        const qsizetype lone = report.indexOf("\"real_time\"", report.indexOf("Scaling/LoneWorker"));
        QVERIFY(lone > 0);
        report.replace(lone, report.indexOf(',', lone) - lone, "\"real_time\": NaN");
        QVERIFY(WriteFileBytes(other, report));
        const Outcome compare = RunCompare({QStringLiteral("compare"), Path(QStringLiteral("first.json")), other});
        QCOMPARE(compare.exitCode, 0);
        QVERIFY2(!Row(compare.out, QStringLiteral("nan")).isEmpty(), compare.out.constData());
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("content"); // what the bad file holds; null: no such file
        QTest::addColumn<QString>("message");
        const QJsonObject report = Parse(first_);
        QTest::newRow("no such file") << QByteArray() << "cannot read";
        QTest::newRow("empty file") << QByteArray("") << "empty file";
        QTest::newRow("not JSON") << QByteArray("Press 81.2 ms\n") << "not JSON";
        QTest::newRow("truncated") << first_.left(first_.size() / 2) << "cut short";
        QTest::newRow("JSON, not a report") << QByteArray("[1, 2, 3]") << "not a benchmark report";
        QTest::newRow("another program's report")
            << Serialize(WithContext(report, QStringLiteral("zenthoral_version"), QJsonValue::Undefined))
            << "not a zenthoral-bench report";
        QTest::newRow("a report that names no format")
            << Serialize(WithContext(report, QStringLiteral("report_format"), QJsonValue::Undefined))
            << "names no report_format";
        QTest::newRow("a later report format")
            << Serialize(WithContext(report, QStringLiteral("report_format"), QStringLiteral("2"))) << "report format 2";
        QTest::newRow("a time in no known unit")
            << QByteArray(first_).replace("\"time_unit\": \"ms\"", "\"time_unit\": \"fortnights\"") << "no time in a unit";
        QTest::newRow("the same run twice") << first_ << "the same run as";
    }

    void refusesBadInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString bad = Path(QStringLiteral("bad.json"));
        QFile::remove(bad);
        if (!content.isNull())
            QVERIFY(WriteFileBytes(bad, content));
        const QString page = Path(QStringLiteral("bad.html"));
        QFile::remove(page);
        const Outcome compare = RunCompare(
            {QStringLiteral("compare"), Path(QStringLiteral("first.json")), bad, QStringLiteral("--out=") + page});
        QCOMPARE(compare.exitCode, 2);
        const QString error = QString::fromUtf8(compare.err);
        QVERIFY2(error.startsWith(QStringLiteral("zenthoral-bench: ") + bad + QStringLiteral(": ")) && error.contains(message),
                 qPrintable(error));
        // No figure of any run when one input is bad.
        QVERIFY(compare.out.isEmpty());
        QVERIFY(!QFile::exists(page));
    }

    void comparesSavedHistoryOldestFirst()
    {
        QTemporaryDir data;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        const Outcome none = RunBench({QStringLiteral("compare"), QStringLiteral("--history")}, environment);
        QCOMPARE(none.exitCode, 2);
        QVERIFY(none.err.contains("no saved runs"));
        QStringList dates;
        for (int run = 0; run < 2; ++run) {
            const Outcome saved = RunBench({QStringLiteral("--save"), QStringLiteral("--repeats=1"),
                                            QStringLiteral("--sections=scaling"), QStringLiteral("--presses=1"),
                                            QStringLiteral("--quiet"), QStringLiteral("--format=json")},
                                           environment);
            QCOMPARE(saved.exitCode, 0);
            dates << Parse(saved.out).value(QStringLiteral("context")).toObject().value(QStringLiteral("date")).toString();
        }
        const QStringList files = QDir(data.filePath(QStringLiteral("zenthoral/results"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        // The saved copy is the report written to standard output.
        const QString firstSaved = data.filePath(QStringLiteral("zenthoral/results/") + files.first());
        QCOMPARE(
            Parse(FileBytes(firstSaved)).value(QStringLiteral("context")).toObject().value(QStringLiteral("date")).toString(),
            dates.first());
        const Outcome history = RunBench({QStringLiteral("compare"), QStringLiteral("--history")}, environment);
        QCOMPARE(history.exitCode, 0);
        // Named by their places, oldest first, each beside the time it ran.
        const QString table = QString::fromUtf8(history.out);
        for (int run = 0; run < 2; ++run) {
            const QStringList row = Row(history.out, QString::number(run + 1));
            const QString ran
                = QDateTime::fromString(dates[run], Qt::ISODate).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(row.size() > 2 && row[1] == QStringLiteral("run %1").arg(run + 1) && row[2] == ran, qPrintable(table));
        }
    }
};


// The comparison in process, on the fixtures.
class CompareModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir made_;

    // A report made from the fixtures, written where a command line can name it.
    QString Made(const QString& name, const QJsonObject& report)
    {
        QString file = made_.filePath(name + QStringLiteral(".json"));
        if (!WriteFileBytes(file, Serialize(report)))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

private slots:
    // Each expected p-value is scipy's, as Google Benchmark's compare.py asks it:
    //   /usr/bin/python3 -c 'from scipy.stats import mannwhitneyu; print(repr(mannwhitneyu(A, B,
    //   alternative="two-sided").pvalue))'   (scipy 1.10.1)
    void uTestMatchesScipy_data()
    {
        QTest::addColumn<Samples>("first");
        QTest::addColumn<Samples>("second");
        QTest::addColumn<double>("pValue");
        Samples twenty;
        for (int i = 0; i < 20; ++i)
            twenty.push_back(i * 1.1);
        Samples nine;
        Samples nineApart;
        for (int i = 0; i < 9; ++i) {
            nine.push_back(i);
            nineApart.push_back(i + 100);
        }
        QTest::newRow("3 vs 3 apart, exact") << Samples{1, 2, 3} << Samples{4, 5, 6} << 0.1;
        QTest::newRow("4 vs 4 apart, exact") << Samples{1, 2, 3, 4} << Samples{5, 6, 7, 8} << 0.02857142857142857;
        QTest::newRow("5 vs 4 interleaved, exact")
            << Samples{1.5, 3.1, 4.2, 7.7, 9.0} << Samples{2.2, 3.3, 8.1, 10.4} << 0.7301587301587302;
        QTest::newRow("ties, normal approximation") << Samples{1, 2, 2, 3} << Samples{2, 3, 4, 4} << 0.13416918012812584;
        QTest::newRow("10 vs 12, normal approximation")
            << Samples{70.1, 70.5, 71.2, 69.8, 70.9, 72.3, 70.0, 71.7, 70.4, 69.9}
            << Samples{71.9, 72.4, 70.6, 73.1, 72.8, 71.4, 74.0, 72.2, 73.5, 71.1, 72.9, 73.8} << 0.0013838653775658093;
        QTest::newRow("every value equal") << Samples{5, 5, 5} << Samples{5, 5, 5} << 1.0;
        QTest::newRow("9 vs 3, exact") << Samples{1, 3, 5, 7, 9, 11, 13, 15, 17} << Samples{2, 10, 18} << 0.8636363636363636;
        QTest::newRow("20 vs 8, exact") << twenty << Samples{0.55, 4.5, 7.3, 12.6, 15.2, 19.9, 22.3, 25.0}
                                        << 0.3811473550603986;
        QTest::newRow("one a side") << Samples{1} << Samples{2} << 1.0;
        // Twice 1 / C(20003, 3), as scipy gives it: the exact test with one side of thousands of repeats.
        Samples thousands;
        for (int i = 0; i < 20000; ++i)
            thousands.push_back(10 + i);
        QTest::newRow("3 vs 20000 apart, exact") << Samples{1, 2, 3} << thousands << 12.0 / (20003.0 * 20002.0 * 20001.0);
        QTest::newRow("9 vs 9 apart, normal approximation") << nine << nineApart << 0.00041229480206169127;
    }

    void uTestMatchesScipy()
    {
        QFETCH(Samples, first);
        QFETCH(Samples, second);
        QFETCH(double, pValue);
        const double p = MannWhitneyPValue(first, second);
        QVERIFY2(std::abs(p - pValue) <= 1e-12 * pValue, qPrintable(QString::number(p, 'g', 17)));
        // Two-sided: the same p whichever run comes first.
        QVERIFY(std::abs(MannWhitneyPValue(second, first) - p) <= 1e-12 * p);
    }

    // The gate in process on reports that lie, hold what no measurement gives, or come from another
    // machine: never a pass, each named, and every call ends (a NaN once spun the U test for ever).
    void gateJudgesOnlyWhatCanBeTrusted_data()
    {
        QTest::addColumn<QByteArray>("second"); // against quiet.json
        QTest::addColumn<bool>("acrossMachines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // on one of the gate's lines
        const QJsonObject same = Parse(FileBytes(Fixture(QStringLiteral("same"))));
        const QJsonObject slower = Parse(FileBytes(Fixture(QStringLiteral("slower"))));
        const QString lone = QStringLiteral("Scaling/LoneWorker");
        QTest::newRow("the same build") << Serialize(same) << false << 0 << "";
        // Every lone worker twice as slow, the aggregates left as the quiet ones were.
        QTest::newRow("aggregates that lie") << Serialize(WithStaleAggregates(same, lone, 2)) << false << 2
                                             << "a figure absent (Scaling/LoneWorker time: the file's median of time";
        QTest::newRow("repeats that are not the samples'")
            << Serialize(WithContext(same, QStringLiteral("repeats"), QStringLiteral("6"))) << false << 2
            << "context.repeats is 6, but the report holds 9 repeats of it";
        QTest::newRow("a lone worker not a number")
            << WithRepeatsField(same, lone, QStringLiteral("real_time"), QStringLiteral("NaN"), 1) << false << 2
            << "a repeat's time is not a finite number";
        QTest::newRow("a lone worker of 0 ms") << WithRepeatsField(same, lone, QStringLiteral("real_time"), QStringLiteral("0"))
                                               << false << 2 << "a repeat's time is 0, where it must be above 0";
        QTest::newRow("a negative lag") << WithRepeatsField(slower, QStringLiteral("Lag/Workers:100"), QStringLiteral("p99_ms"),
                                                            QStringLiteral("-1"), 1)
                                        << false << 2 << "a repeat's p99_ms is -1";
        // Without the worker count the whole machine's sums per second were NaN, and the U test spun on it.
        QTest::newRow("presses whose workers are not a number")
            << WithRepeatsField(slower, QStringLiteral("Scaling/Presses:2"), QStringLiteral("workers"), QStringLiteral("NaN"))
            << false << 2 << "Scaling/Presses:2 workers: a repeat's workers is not a finite number";
        QJsonArray noWorkers;
        for (const QJsonValue& value : slower.value(QStringLiteral("benchmarks")).toArray()) {
            QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("run_name")).toString().startsWith(QStringLiteral("Scaling/Presses:2/")))
                entry.remove(QStringLiteral("workers"));
            noWorkers.append(entry);
        }
        QJsonObject withoutWorkers = slower;
        withoutWorkers.insert(QStringLiteral("benchmarks"), noWorkers);
        QTest::newRow("presses without their workers")
            << Serialize(withoutWorkers) << false << 2
            << "whole machine (8 and ? workers, 2 presses), sums/s: not judged: a figure is absent (base 66.94 [66.26, 67.26], new "
               "absent: no worker count (workers) to count its sums on)";
        QTest::newRow("the lag beside busy neighbours")
            << Serialize(WithOthersLoad(same, QStringLiteral("Lag/"), 2)) << false << 2 << "beside busy neighbours";
        QTest::newRow("another host") << Serialize(WithContext(same, QStringLiteral("host_name"), QStringLiteral("other")))
                                      << false << 2 << "another machine than the first run's (host other, not vm)";
        QTest::newRow("another processor") << Serialize(WithContext(same, QStringLiteral("cpu_model"), QStringLiteral("Xeon")))
                                           << false << 2 << "processor Xeon, not AMD EPYC";
        QTest::newRow("fewer cores allowed")
            << Serialize(WithContext(same, QStringLiteral("cores_allowed"), QStringLiteral("2"))) << false << 2
            << "cores allowed 2, not 15";
        QTest::newRow("another host, across machines")
            << Serialize(WithContext(same, QStringLiteral("host_name"), QStringLiteral("other"))) << true << 0 << "";
        QTest::newRow("slower on another host, across machines")
            << Serialize(WithContext(slower, QStringLiteral("host_name"), QStringLiteral("other"))) << true << 1
            << "regression: per core";
    }

    void gateJudgesOnlyWhatCanBeTrusted()
    {
        QFETCH(QByteArray, second);
        QFETCH(bool, acrossMachines);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString file = made_.filePath(QStringLiteral("second.json"));
        QVERIFY(WriteFileBytes(file, second));
        QString error;
        auto runs = LoadRuns({Fixture(QStringLiteral("quiet")), file}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs, acrossMachines ? Machines::Across : Machines::Alike);
        const RegressionGate::Verdict verdict = RegressionGate::Judge(*runs, 5);
        const QString said = verdict.messages.join(QLatin1Char('\n'));
        QVERIFY2(verdict.exitCode == exitCode, qPrintable(QString::number(verdict.exitCode) + QLatin1Char('\n') + said));
        QVERIFY2(said.contains(message), qPrintable(said));
        // The runs table says what the gate said of another machine.
        const std::vector<QStringList> rows = ComparisonRows(*runs, RowOrder::Given);
        const QString secondHost = (*runs)[1].report.Host() + (*runs)[1].report.Context(QStringLiteral("cpu_model"))
                                   + QString::number((*runs)[1].report.CoresAllowed());
        const QString firstHost = (*runs)[0].report.Host() + (*runs)[0].report.Context(QStringLiteral("cpu_model"))
                                  + QString::number((*runs)[0].report.CoresAllowed());
        QCOMPARE(rows[2].last().contains(QStringLiteral("another machine")), !acrossMachines && secondHost != firstHost);
        // Nothing the reports do not hold reaches the ranks: an absent lone worker is no rank 1 with "inf".
        for (const ComparedRun& run : *runs)
            QVERIFY(run.perCoreRank == 0 || std::isfinite(run.perCore));
        for (const QStringList& row : rows)
            QVERIFY2(!row.join(QLatin1Char('|')).contains(QStringLiteral("inf")), qPrintable(row.join(QLatin1Char('|'))));
    }

    // A measurement beside busy neighbours is shown, never judged, ranked or joined to the quiet points.
    void busyNeverJudgedOrRanked_data()
    {
        QTest::addColumn<QString>("busyPrefix"); // the measurements of the second run made busy
        QTest::addColumn<QString>("figure"); // the headline figure they give
        QTest::addColumn<int>("rankColumn"); // the figure's column of the history's runs table, its rank after; -1: none
        const QString lag = QStringLiteral("Lag/");
        QTest::addColumn<QString>("busySeries"); // the chart's series of the busy points
        QTest::newRow("the lag") << lag << "UI thread's lag p99" << -1 << "busy-run, measured beside busy neighbours";
        QTest::newRow("the lone worker") << "Scaling/LoneWorker"
                                         << "per core" << 6 << "Per core, measured beside busy neighbours";
        QTest::newRow("the press counts") << "Scaling/Presses"
                                          << "whole machine" << 8 << "busy-run, measured beside busy neighbours";
    }

    void busyNeverJudgedOrRanked()
    {
        QFETCH(QString, busyPrefix);
        QFETCH(QString, figure);
        QFETCH(int, rankColumn);
        QFETCH(QString, busySeries);
        // As a run beside two busy processes on its own cores: the UI thread's lag lowest of all, and each
        // figure made better than the quiet run's.
        QJsonObject busy = WithOthersLoad(Parse(FileBytes(Fixture(QStringLiteral("same")))), busyPrefix, 2);
        busy = WithCounter(busy, busyPrefix, QStringLiteral("p99_ms"), [](double) { return 0.01; });
        busy = WithCounter(busy, busyPrefix, QStringLiteral("real_time"), [](double time) { return time / 2; });
        const QString file = Made(QStringLiteral("busy-run"), busy);
        QString error;
        auto runs = LoadRuns({Fixture(QStringLiteral("quiet")), file}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const std::vector<Difference> differences = CompareTwo((*runs)[0].report, (*runs)[1].report);
        const Difference* headline = Find(differences, figure);
        QVERIFY(headline);
        QCOMPARE(Direction(*headline), QString::fromLatin1(NotJudged));
        for (const QStringList& row : DifferenceRows(*runs))
            if (row.front().startsWith(figure))
                QVERIFY2(!row.contains(QStringLiteral("better")) && !row.contains(QStringLiteral("worse")),
                         qPrintable(row.join('|')));
        if (rankColumn >= 0) {
            const std::vector<QStringList> rows = ComparisonRows(*runs, RowOrder::Given);
            QCOMPARE(rows[2][rankColumn + 1], QStringLiteral("-"));
            QVERIFY(rows[2][rankColumn].endsWith(QStringLiteral(" (busy)")));
            QCOMPARE(rows[1][rankColumn + 1], QStringLiteral("1"));
        }
        QCOMPARE(RegressionGate::Judge(*runs, 5).exitCode, RegressionGate::CannotJudge);
        // On the page the busy points are a series of their own, apart from the line of the quiet ones.
        const QString page = ComparePage(*runs, RowOrder::Given, {}, {});
        QVERIFY2(page.contains(busySeries), qPrintable(busySeries));
    }

    // The U test on any input ends, and gives no p-value for values that are not numbers.
    void uTestOnAnyInput_data()
    {
        QTest::addColumn<Samples>("first");
        QTest::addColumn<Samples>("second");
        QTest::addColumn<double>("pValue"); // NaN: none
        const double nan = NAN;
        QTest::newRow("a NaN") << Samples{1, nan, 3} << Samples{4, 5, 6} << nan;
        QTest::newRow("all NaN") << Samples(9, nan) << Samples(9, nan) << nan;
        QTest::newRow("an infinity") << Samples{1, 2, 3} << Samples{4, INFINITY, 6} << nan;
        QTest::newRow("every value tied") << Samples(9, 2.0) << Samples(9, 2.0) << 1.0;
        QTest::newRow("empty") << Samples{} << Samples{1, 2} << nan;
    }

    void uTestOnAnyInput()
    {
        QFETCH(Samples, first);
        QFETCH(Samples, second);
        QFETCH(double, pValue);
        const double p = MannWhitneyPValue(first, second);
        QVERIFY2(std::isnan(pValue) ? std::isnan(p) : p == pValue, qPrintable(QString::number(p)));
    }

    // compare.py's rules: 4 repeats a run are the fewest that can show p below 0.05 (2/70 apart).
    void fewestRepeats()
    {
        QCOMPARE(FewestRepeatsFor(SignificantBelow), 4);
        QVERIFY(SmallestPValue(3, 3) >= SignificantBelow);
        QVERIFY(SmallestPValue(4, 4) < SignificantBelow);
    }

    // Each shared figure's direction, size and p-value between two fixtures (the p-values scipy's over
    // the same repeats: make_fixtures.py's reports, mannwhitneyu as above).
    void directionsAndPValues_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<double>("change"); // percent, to 0.1
        QTest::addColumn<double>("pValue");
        QTest::newRow("slower: per core") << "quiet"
                                          << "slower"
                                          << "per core"
                                          << "worse" << -16.7 << 0.00041229480206169127;
        QTest::newRow("slower: whole machine") << "quiet"
                                               << "slower"
                                               << "whole machine (8 workers, 2 presses)"
                                               << "worse" << -16.7 << 0.00041229480206169127;
        QTest::newRow("slower: lag p99") << "quiet"
                                         << "slower"
                                         << "UI thread's lag p99"
                                         << "worse" << 20.0 << 0.00041229480206169127;
        QTest::newRow("slower: ProcTime") << "quiet"
                                          << "slower"
                                          << "ProcTime"
                                          << "worse" << 20.0 << 0.00041229480206169127;
        QTest::newRow("faster: per core") << "slower"
                                          << "quiet"
                                          << "per core"
                                          << "better" << 20.0 << 0.00041229480206169127;
        QTest::newRow("faster: lag p99") << "slower"
                                         << "quiet"
                                         << "UI thread's lag p99"
                                         << "better" << -16.7 << 0.00041229480206169127;
        QTest::newRow("same build: per core") << "quiet"
                                              << "same"
                                              << "per core"
                                              << "worse, within noise" << -0.9 << 0.21637300805763748;
        QTest::newRow("same build: lag p99") << "quiet"
                                             << "same"
                                             << "UI thread's lag p99"
                                             << "worse, within noise" << 1.5 << 0.47992869214595724;
        QTest::newRow("three repeats: per core") << "quiet"
                                                 << "three"
                                                 << "per core"
                                                 << "better, within noise" << 0.3 << 0.30662646765002677;
    }

    void directionsAndPValues()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, figure);
        QFETCH(QString, direction);
        QFETCH(double, change);
        QFETCH(double, pValue);
        const std::vector<ComparedRun> runs = Compared({first, second});
        const std::vector<Difference> differences = CompareTwo(runs[0].report, runs[1].report);
        const Difference* difference = Find(differences, figure);
        QVERIFY2(difference, qPrintable(figure));
        QCOMPARE(Direction(*difference), direction);
        QCOMPARE(std::round(difference->ChangePercent() * 10) / 10, change);
        QVERIFY2(std::abs(difference->pValue - pValue) <= 1e-9 * pValue, qPrintable(QString::number(difference->pValue)));
    }

    // The whole machine's figure is each run's own: by its own worker count, in the table and in the
    // differences alike, though the second ran twice the workers at each press count.
    void wholeMachineByEachRunsWorkers()
    {
        QTemporaryDir dir;
        const QString doubled = dir.filePath(QStringLiteral("doubled.json"));
        QVERIFY(WriteFileBytes(
            doubled, Serialize(WithCounter(Parse(FileBytes(Fixture(QStringLiteral("same")))), QStringLiteral("Scaling/Presses"),
                                           QStringLiteral("workers"), [](double workers) { return workers * 2; }))));
        QString error;
        auto runs = LoadRuns({Fixture(QStringLiteral("quiet")), doubled}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const std::vector<Difference> differences = CompareTwo((*runs)[0].report, (*runs)[1].report);
        const Difference* wholeMachine = Find(differences, QStringLiteral("whole machine (8 and 16 workers, 2 presses)"));
        QVERIFY(wholeMachine);
        QCOMPARE(Cell(wholeMachine->firstMedian), Cell((*runs)[0].wholeMachine));
        QCOMPARE(Cell(wholeMachine->secondMedian), Cell((*runs)[1].wholeMachine));
        QVERIFY(wholeMachine->secondMedian > 1.9 * wholeMachine->firstMedian);
    }

    // The gate column marks the headline figures, and only them, whatever their order.
    void gateColumnMarksHeadlines()
    {
        const std::vector<QStringList> rows = DifferenceRows(Compared({QStringLiteral("quiet"), QStringLiteral("slower")}));
        QCOMPARE(rows[0].last(), QStringLiteral("gate"));
        QStringList judged;
        for (std::size_t row = 1; row < rows.size(); ++row)
            if (rows[row].last() == QLatin1String("judged"))
                judged << rows[row].first();
        QCOMPARE(judged, (QStringList{QStringLiteral("per core, sums/s"),
                                      QStringLiteral("whole machine (8 workers, 2 presses), sums/s"),
                                      QStringLiteral("UI thread's lag p99 (100 workers), ms")}));
    }

    // Four decimals would show a p-value below them as 0.0000.
    void pValueText_data()
    {
        QTest::addColumn<double>("pValue");
        QTest::addColumn<QString>("text");
        QTest::newRow("below four decimals") << 0.00004 << "< 0.0001";
        QTest::newRow("at four decimals") << 0.00041229480206169127 << "0.0004";
        QTest::newRow("none") << double(NAN) << "-";
    }

    void pValueText()
    {
        QFETCH(double, pValue);
        QFETCH(QString, text);
        QCOMPARE(PValueText(pValue), text);
    }

    // Runs with equal figures share their rank; the run after them counts them all.
    void equalFiguresShareARank()
    {
        QTemporaryDir dir;
        const QJsonObject quiet = Parse(FileBytes(Fixture(QStringLiteral("quiet"))));
        QStringList files;
        for (int run = 0; run < 2; ++run) {
            files << dir.filePath(QStringLiteral("copy%1.json").arg(run));
            QVERIFY(WriteFileBytes(files.last(), Serialize(WithContext(quiet, QStringLiteral("date"),
                                                                       QStringLiteral("2026-12-19T13:0%1:00Z").arg(run)))));
        }
        files << Fixture(QStringLiteral("slower"));
        QString error;
        auto runs = LoadRuns(files, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        for (int ComparedRun::*rank : {&ComparedRun::perCoreRank, &ComparedRun::wholeMachineRank})
            QCOMPARE((std::vector<int>{(*runs)[0].*rank, (*runs)[1].*rank, (*runs)[2].*rank}), (std::vector<int>{1, 1, 3}));
    }

    // A run that measured the machine's floor beside its lag shows its lag p99 over the floor; one of an
    // earlier version, without the floor, shows none, and without any floor the column is left out.
    void lagOverTheFloor()
    {
        QTemporaryDir dir;
        const QString withFloor = dir.filePath(QStringLiteral("floor.json"));
        QVERIFY(WriteFileBytes(withFloor, Serialize(WithFloor(Parse(FileBytes(Fixture(QStringLiteral("quiet"))))))));
        const QString header = QStringLiteral("lag p99 over the machine's floor");
        QString error;
        auto runs = LoadRuns({withFloor, Fixture(QStringLiteral("slower"))}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        std::vector<QStringList> rows = ComparisonRows(*runs, RowOrder::Given);
        const qsizetype column = rows[0].indexOf(header);
        QVERIFY(column > 0);
        QCOMPARE(rows[1][column], QStringLiteral("2.5 [2.5, 2.5]"));
        QCOMPARE(rows[2][column], QStringLiteral("-"));
        runs = LoadRuns({Fixture(QStringLiteral("quiet")), Fixture(QStringLiteral("slower"))}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        QVERIFY(!ComparisonRows(*runs, RowOrder::Given)[0].contains(header));
    }

    // The lag chart draws each run's floor beside its lag, as a bar a run or, beyond ten runs, as a dashed
    // line a load; a run of an earlier version, which measured no floor, has none drawn for it.
    void lagChartDrawsTheFloor_data()
    {
        QTest::addColumn<int>("withFloor"); // runs that measured the floor, then one that did not
        QTest::addColumn<bool>("bars");
        QTest::newRow("2 runs, 3 bars") << 1 << true;
        QTest::newRow("7 runs, 13 bars: lines") << 6 << false;
        QTest::newRow("12 runs") << 11 << false;
    }

    void lagChartDrawsTheFloor()
    {
        QFETCH(int, withFloor);
        QFETCH(bool, bars);
        QTemporaryDir dir;
        const QJsonObject floored = WithFloor(Parse(FileBytes(Fixture(QStringLiteral("quiet")))));
        QStringList files;
        for (int run = 1; run <= withFloor; ++run) {
            files << dir.filePath(QStringLiteral("floor-%1.json").arg(run, 2, 10, QLatin1Char('0')));
            const QDateTime date = QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC).addSecs(run);
            QVERIFY(WriteFileBytes(files.last(),
                                   Serialize(WithContext(floored, QStringLiteral("date"), date.toString(Qt::ISODate)))));
        }
        files << Fixture(QStringLiteral("slower"));
        QString error;
        auto runs = LoadRuns(files, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const QString page = ComparePage(*runs, RowOrder::Given);
        const qsizetype start = page.indexOf(QLatin1String("id=\"chart-lag\""));
        QVERIFY(start >= 0);
        const QString figure = page.mid(start, page.indexOf(QLatin1String("</figure>"), start) - start);
        QVERIFY(figure.contains(QLatin1String("beside the machine's floor")));
        QStringList loads;
        for (const QJsonValue& value : floored.value(QStringLiteral("benchmarks")).toArray())
            if (const QString name = value.toObject().value(QStringLiteral("run_name")).toString();
                name.startsWith(QLatin1String("Lag/")) && !loads.contains(name))
                loads << name;
        QVERIFY(!loads.isEmpty());
        const QString floorColumn = QStringLiteral(", the machine's floor</th>");
        QCOMPARE(figure.contains(QLatin1String("data-kind=\"lines\"")), !bars);
        if (bars) {
            QCOMPARE(figure.count(floorColumn), withFloor);
            QVERIFY(figure.contains(QStringLiteral("<th scope=\"col\">floor-01") + floorColumn));
            QVERIFY(!figure.contains(QStringLiteral("slower") + floorColumn));
        } else {
            QCOMPARE(figure.count(floorColumn), loads.size());
        }
        // The floor's own median, not the program's, is what is drawn.
        for (const QString& load : loads) {
            const double floor = Median(floored, load.section(QLatin1Char('/'), 0, 1), QStringLiteral("floor_p99_ms"));
            QVERIFY2(figure.contains(QStringLiteral("<td>%1</td>").arg(QString::fromStdString(NumberText::Figure(floor, 2)))),
                     qPrintable(load));
        }
    }

    // A chart is drawn only of what some run measured: runs of the lag section alone have no empty scaling
    // or history chart, and runs without it no lag chart. Where no scaling legend numbers the runs, the
    // lag's lines across many runs have their own list of the runs' numbers.
    void chartsOnlyOfWhatWasMeasured_data()
    {
        QTest::addColumn<QString>("leftOut"); // the measurements the runs lack
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scaling");
        QTest::addColumn<bool>("lag");
        QTest::newRow("lag alone") << "Scaling/" << 2 << false << true;
        QTest::newRow("lag alone, 12 runs") << "Scaling/" << 12 << false << true;
        QTest::newRow("no lag") << "Lag/" << 2 << true << false;
    }

    void chartsOnlyOfWhatWasMeasured()
    {
        QFETCH(QString, leftOut);
        QFETCH(int, count);
        QFETCH(bool, scaling);
        QFETCH(bool, lag);
        QTemporaryDir dir;
        const QJsonObject quiet = Without(Parse(FileBytes(Fixture(QStringLiteral("quiet")))), leftOut);
        QStringList files;
        for (int run = 1; run <= count; ++run) {
            files << dir.filePath(QStringLiteral("run-%1.json").arg(run, 2, 10, QLatin1Char('0')));
            const QDateTime date = QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC).addSecs(run);
            QVERIFY(WriteFileBytes(files.last(),
                                   Serialize(WithContext(quiet, QStringLiteral("date"), date.toString(Qt::ISODate)))));
        }
        QString error;
        auto runs = LoadRuns(files, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const QString page = ComparePage(*runs, RowOrder::Given);
        QCOMPARE(page.contains(QLatin1String("id=\"chart-scaling\"")), scaling);
        QCOMPARE(page.contains(QLatin1String("id=\"scaling\"")), scaling);
        QCOMPARE(page.contains(QLatin1String("id=\"chart-history-whole-machine\"")), scaling);
        QCOMPARE(page.contains(QLatin1String("id=\"chart-lag\"")), lag);
        const bool ownNumbers = lag && !scaling && count > 10;
        QCOMPARE(page.contains(QLatin1String("run, as numbered beneath")), ownNumbers);
        QCOMPARE(page.contains(QLatin1String("as numbered in the scaling chart's legend")), false);
        if (ownNumbers) {
            const qsizetype list = page.indexOf(QLatin1String("<ol class=\"run-numbers\">"));
            QVERIFY(list > page.indexOf(QLatin1String("id=\"chart-lag\"")));
            QString expected = QStringLiteral("<ol class=\"run-numbers\">");
            for (int run = 1; run <= count; ++run)
                expected += QStringLiteral("<li>run-%1</li>").arg(run, 2, 10, QLatin1Char('0'));
            QCOMPARE(page.mid(list, expected.size()), expected);
        }
    }

    // A run with a wrong sum keeps its figures in the table but takes no rank, however fast it was.
    void aWrongSumTakesNoRank()
    {
        QTemporaryDir dir;
        const QString wrong = dir.filePath(QStringLiteral("wrong.json"));
        QVERIFY(WriteFileBytes(wrong, Serialize(WithWrongSum(Parse(FileBytes(Fixture(QStringLiteral("quiet"))))))));
        QString error;
        auto runs = LoadRuns({Fixture(QStringLiteral("slower")), wrong}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        QVERIFY((*runs)[1].perCore > (*runs)[0].perCore);
        for (int ComparedRun::*rank : {&ComparedRun::perCoreRank, &ComparedRun::wholeMachineRank})
            QCOMPARE((std::vector<int>{(*runs)[0].*rank, (*runs)[1].*rank}), (std::vector<int>{1, 0}));
    }

    // Comparable by each measurement's others' load, never by the load average at the start; the other
    // reasons as they were.
    void comparableReasons_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("reason"); // empty: comparable
        QTest::addColumn<int>("measured");
        QTest::addColumn<int>("busy");
        QTest::addColumn<double>("largest"); // -1: not measured
        QTest::addColumn<QString>("neighbours"); // as the table shows them
        const QJsonObject same = Parse(FileBytes(Fixture(QStringLiteral("same"))));
        QTest::newRow("a quiet run") << Serialize(same) << "" << 8 << 0 << 0.16 << "0.16 at most, 0 of 8 busy";
        QTest::newRow("busy neighbours") << FileBytes(Fixture(QStringLiteral("busy")))
                                         << "2 of 8 measurements beside busy neighbours (others' load up to 14.70 cores)" << 8
                                         << 2 << 14.7 << "14.70 at most, 2 of 8 busy";
        QTest::newRow("a high load average, quiet measurements")
            << Serialize(WithContext(same, QStringLiteral("load_avg"), QJsonArray{74.0, 60.0, 40.0})) << "" << 8 << 0 << 0.16
            << "0.16 at most, 0 of 8 busy";
        QTest::newRow("an earlier version's report") << Serialize(Older(same)) << "" << 0 << 0 << -1.0 << "not measured";
        // Its first repeat's one press came out above the plain threads beside it: busy, by that alone.
        QTest::newRow("one repeat")
            << Serialize(FirstRepeats(same, 1))
            << "too few repeats (1, fewer than 3); 1 of 8 measurements beside busy neighbours (others' load up to 0.19 cores)"
            << 8 << 1 << 0.19 << "0.19 at most, 1 of 8 busy";
        QTest::newRow("a wrong sum") << Serialize(WithWrongSum(same)) << "a wrong sum or a failed measurement" << 8 << 0 << 0.16
                                     << "0.16 at most, 0 of 8 busy";
        QTest::newRow("another version") << Serialize(
            WithContext(same, QStringLiteral("zenthoral_version"), QStringLiteral("0.9.0")))
                                         << "another program version (0.9.0; the first run's 1.0.0)" << 8 << 0 << 0.16
                                         << "0.16 at most, 0 of 8 busy";
        QTest::newRow("another build") << Serialize(WithContext(same, QStringLiteral("compiler_flags"), QStringLiteral("-O0")))
                                       << "another build (compiler, flags, build type or Qt)" << 8 << 0 << 0.16
                                       << "0.16 at most, 0 of 8 busy";
        QTest::newRow("beside busy neighbours") << Serialize(WithOthersLoad(same, QStringLiteral("Press/"), 99))
                                                << "1 of 8 measurements beside busy neighbours (others' load up to 99.00 cores)"
                                                << 8 << 1 << 99.0 << "99.00 at most, 1 of 8 busy";
    }

    void comparableReasons()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, reason);
        QFETCH(int, measured);
        QFETCH(int, busy);
        QFETCH(double, largest);
        QFETCH(QString, neighbours);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("second.json"));
        QVERIFY(WriteFileBytes(file, second));
        QString error;
        auto runs = LoadRuns({Fixture(QStringLiteral("quiet")), file}, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const ComparedRun& run = (*runs)[1];
        QCOMPARE(run.notComparable.join(QStringLiteral("; ")), reason);
        QVERIFY((*runs)[0].notComparable.isEmpty());
        QCOMPARE(run.neighbours.measured, measured);
        QCOMPARE(run.neighbours.busy, busy);
        QCOMPARE(std::isnan(run.neighbours.largest) ? -1.0 : std::round(run.neighbours.largest * 100) / 100, largest);
        const std::vector<QStringList> rows = ComparisonRows(*runs, RowOrder::Given);
        QCOMPARE(rows[2][rows[0].indexOf(QStringLiteral("neighbours' load, cores"))], neighbours);
        QCOMPARE(rows[2].last(), reason.isEmpty() ? QStringLiteral("yes") : QStringLiteral("no: ") + reason);
    }

    // The regression gate as a CI job runs it, exit code and standard error.
    void regressionGate_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after "compare"; a name alone is a fixture
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("messages"); // each on standard error
        QTest::addColumn<QStringList>("absent"); // none of these there
        const QString five = QStringLiteral("--fail-on-regression=5");
        QTest::newRow("the same build") << QStringList{"quiet", "same", five} << 0 << QStringList{}
                                        << QStringList{"regression"};
        QTest::newRow("20 % slower")
            << QStringList{"quiet", "slower", five} << 1
            << QStringList{"regression: per core, sums/s: base 14.187, new 11.822, -16.7 % (worse by more than 5 %), U test p = 0.0004",
                           "regression: whole machine (8 workers, 2 presses), sums/s:",
                           "regression: UI thread's lag p99 (100 workers), ms:"}
            << QStringList{"ProcTime"};
        QTest::newRow("20 % slower, 25 % allowed")
            << QStringList{"quiet", "slower", "--fail-on-regression=25%"} << 0 << QStringList{} << QStringList{"regression"};
        QTest::newRow("20 % faster") << QStringList{"slower", "quiet", five} << 0 << QStringList{} << QStringList{"regression"};
        QTest::newRow("slower on 3 repeats: cannot judge")
            << QStringList{"three", "slower-three", five} << 2
            << QStringList{"per core, sums/s: with 3 and 3 repeats the U test cannot reach p < 0.05, so no regression "
                           "can be shown; run 4 repeats or more (--repeats=4)"}
            << QStringList{"regression:"};
        QTest::newRow("busy neighbours") << QStringList{"quiet", "busy", five} << 2
                                         << QStringList{"busy.json cannot be compared: 2 of 8 measurements beside busy"}
                                         << QStringList{"regression"};
        QTest::newRow("not a percentage") << QStringList{"quiet", "slower", "--fail-on-regression=five"} << 2
                                          << QStringList{"--fail-on-regression: 'five' is not a percentage"} << QStringList{};
        QTest::newRow("a negative percentage") << QStringList{"quiet", "slower", "--fail-on-regression=-5"} << 2
                                               << QStringList{"is not a percentage"} << QStringList{};
        QTest::newRow("three runs") << QStringList{"quiet", "same", "slower", five} << 2
                                    << QStringList{"takes exactly two reports, BASE and NEW (3 given)"} << QStringList{};
        QTest::newRow("one run") << QStringList{"quiet", five} << 2 << QStringList{"(1 given)"} << QStringList{};
        QTest::newRow("no such file") << QStringList{"quiet", "missing", five} << 2 << QStringList{"missing.json: cannot read"}
                                      << QStringList{};
        // A headline figure one run lacks would pass whatever it did: named, and the runs left unjudged.
        const QJsonObject quiet = Parse(FileBytes(Fixture(QStringLiteral("quiet"))));
        const QJsonObject slower = Parse(FileBytes(Fixture(QStringLiteral("slower"))));
        const QString noLag = Made(QStringLiteral("no-lag"), Without(slower, QStringLiteral("Lag/")));
        QTest::newRow("new without lag") << QStringList{"quiet", noLag, five} << 2
                                         << QStringList{"UI thread's lag p99, ms: " + Fixture("quiet") + " has it and " + noLag
                                                        + " has not"}
                                         << QStringList{};
        QTest::newRow("base without lag") << QStringList{noLag, "quiet", five} << 2
                                          << QStringList{"UI thread's lag p99, ms: " + Fixture("quiet") + " has it and " + noLag
                                                         + " has not"}
                                          << QStringList{};
        const QString idleOnly = Made(
            QStringLiteral("idle-only"),
            WithCounter(Without(Parse(FileBytes(Fixture(QStringLiteral("same")))), QStringLiteral("Lag/Workers")),
                        QStringLiteral("Lag/Idle"), QStringLiteral("p99_ms"), [](double p99) { return p99 * 3; }));
        QTest::newRow("new with idle lag alone, 3 times slower")
            << QStringList{"quiet", idleOnly, five} << 2
            << QStringList{"UI thread's lag p99, ms: " + Fixture("quiet") + " has it and " + idleOnly + " has not"}
            << QStringList{};
        // The option as the command line takes it: another host is no regression, unless asked for.
        const QString otherHost = Made(QStringLiteral("other-host"),
                                       WithContext(slower, QStringLiteral("host_name"), QStringLiteral("other")));
        QTest::newRow("slower on another host")
            << QStringList{"quiet", otherHost, five} << 2
            << QStringList{"another machine than the first run's (host other, not vm)"} << QStringList{"regression"};
        QTest::newRow("slower on another host, across machines")
            << QStringList{"quiet", otherHost, five, "--across-machines"} << 1 << QStringList{"regression: per core"}
            << QStringList{"another machine"};
        const QString noPresses = Made(QStringLiteral("no-presses"), Without(quiet, QStringLiteral("Scaling/Presses")));
        QTest::newRow("new without the whole machine")
            << QStringList{"quiet", noPresses, five} << 2
            << QStringList{"whole machine, sums/s: " + Fixture("quiet") + " has it and " + noPresses + " has not"}
            << QStringList{"UI thread's lag p99, ms:"};
    }

    void regressionGate()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, absent);
        QStringList command{QStringLiteral("compare")};
        for (const QString& argument : arguments)
            command << (argument.startsWith(QLatin1Char('-')) || QDir::isAbsolutePath(argument) ? argument : Fixture(argument));
        const Outcome compare = RunBench(command, QProcessEnvironment::systemEnvironment());
        const QString error = QString::fromUtf8(compare.err);
        QVERIFY2(compare.exitCode == exitCode, qPrintable(QString::number(compare.exitCode) + QLatin1Char('\n') + error));
        for (const QString& line : error.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QLatin1String("zenthoral-bench: ")), qPrintable(error));
        for (const QString& message : messages)
            QVERIFY2(error.contains(message), qPrintable(error));
        for (const QString& word : absent)
            QVERIFY2(!error.contains(word), qPrintable(error));
    }

    // Every run named where a reader finds it, whole and as plain text: in the chart's own legend while
    // the names fit it, else numbered on the chart and listed beneath; beyond ten runs the scaling chart is
    // the runs' median, each run named in the headline charts' tables, and the lag a line a load across
    // the runs, named in its table too.
    void chartsNameEveryRun_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("pattern"); // the runs' names, %1 their number; each with a character of markup
        QTest::addColumn<bool>("pageLegend");
        const QString host = QStringLiteral("build-host-%1.lab.example.org <&>");
        QTest::newRow("3 short names") << 3 << "run %1 <&>" << false;
        QTest::newRow("3 host names") << 3 << host << true;
        QTest::newRow("12 runs") << 12 << "r%1 <&>" << true;
        QTest::newRow("50 runs") << 50 << host << true;
    }

    void chartsNameEveryRun()
    {
        QFETCH(int, count);
        QFETCH(QString, pattern);
        QFETCH(bool, pageLegend);
        QTemporaryDir dir;
        const QJsonObject quiet = Parse(FileBytes(Fixture(QStringLiteral("quiet"))));
        QStringList files;
        for (int run = 1; run <= count; ++run) {
            // Another date makes each a run of its own.
            const QString file = dir.filePath(pattern.arg(run, 3, 10, QLatin1Char('0')) + QStringLiteral(".json"));
            const QDateTime date = QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC).addSecs(run);
            QVERIFY(WriteFileBytes(file, Serialize(WithContext(quiet, QStringLiteral("date"), date.toString(Qt::ISODate)))));
            files << file;
        }
        QString error;
        auto runs = LoadRuns(files, &error);
        QVERIFY2(runs, qPrintable(error));
        CompareRuns(*runs);
        const QString page = ComparePage(*runs, RowOrder::Ranked);
        const qsizetype scaling = page.indexOf(QLatin1String("id=\"chart-scaling\""));
        const qsizetype lag = page.indexOf(QLatin1String("id=\"chart-lag\""));
        QVERIFY(scaling > 0 && lag > scaling);
        const QString scalingFigure = page.mid(scaling, lag - scaling);
        const bool median = count > 10;
        QCOMPARE(scalingFigure.contains(QLatin1String("class=\"chart-legend\"")), pageLegend && !median);
        QCOMPARE(scalingFigure.contains(QStringLiteral("the median of %1 runs").arg(count)), median);
        const qsizetype headline = page.indexOf(QLatin1String("id=\"chart-headline-whole-machine\""));
        QVERIFY(headline > 0);
        const QString headlineFigure = page.mid(headline, page.indexOf(QLatin1String("</figure>"), headline) - headline);
        const QString lagFigure = page.mid(lag);
        for (int run = 1; run <= count; ++run) {
            const QString name = Html::Escape(pattern.arg(run, 3, 10, QLatin1Char('0')));
            QVERIFY2(headlineFigure.contains(QStringLiteral("<th scope=\"row\">%1</th>").arg(name)), qPrintable(name));
            if (median)
                QVERIFY2(lagFigure.contains(QStringLiteral("<th scope=\"row\">%1</th>").arg(name)), qPrintable(name));
            else
                QVERIFY2(scalingFigure.contains(pageLegend ? QStringLiteral("<b>%1</b> %2</li>").arg(run).arg(name)
                                                           : QStringLiteral(">%1</text>").arg(name)),
                         qPrintable(name));
        }
        QVERIFY(!scalingFigure.contains(QLatin1String("...")));
        QCOMPARE(page.mid(lag, 60).contains(QLatin1String("data-kind=\"lines\"")), count > 10);
    }

    // A companion series (what its partner is held against) is drawn in its partner's colour, its line or
    // its legend's swatch broken, and takes no colour from the series after it.
    void companionSharesItsPartnersColour_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("lines") << int(Chart::Kind::Lines);
        QTest::newRow("bars") << int(Chart::Kind::Bars);
    }

    void companionSharesItsPartnersColour()
    {
        QFETCH(int, kind);
        Chart chart;
        chart.kind = Chart::Kind(kind);
        chart.id = QStringLiteral("pairs");
        chart.title = QStringLiteral("pairs");
        chart.categories = {QStringLiteral("one"), QStringLiteral("two")};
        // Names too long for the chart's own legend, so that the page's names them with their swatches.
        const QString name = QStringLiteral("a run with a name of some length, number %1");
        for (int pair = 1; pair <= 3; ++pair) {
            chart.series.push_back({name.arg(pair), {{0, 1.0 * pair}, {1, 2.0 * pair}}});
            chart.series.push_back({name.arg(pair) + QStringLiteral(", floor"),
                                    {{0, 0.5 * pair}, {1, pair * 1.0}},
                                    ChartSeries::Line::Reference,
                                    true});
        }
        chart.series.push_back({name.arg(4), {{0, 4}, {1, 8}}});
        const QString figure = ChartFigure(chart);
        static const QRegularExpression item(QStringLiteral(
            "<line [^>]*stroke=\"(#[0-9a-f]{6})\"[^>]*?( stroke-dasharray=\"[^\"]+\")?/></svg> <b>\\d+</b> ([^<]+)</li>"));
        QStringList own;
        QString partner;
        int items = 0;
        for (auto match = item.globalMatch(figure); match.hasNext(); ++items) {
            const auto found = match.next();
            const bool companion = found.captured(3).endsWith(QLatin1String(", floor"));
            QCOMPARE(!found.captured(2).isEmpty(), companion);
            if (companion)
                QCOMPARE(found.captured(1), partner);
            else
                own << found.captured(1);
            partner = found.captured(1);
        }
        QCOMPARE(items, int(chart.series.size()));
        QCOMPARE(own.size(), 4);
        own.removeDuplicates();
        QCOMPARE(own.size(), 4); // four colours, the palette's first four
        QVERIFY(figure.contains(QLatin1String("#4e79a7")) && figure.contains(QLatin1String("#76b7b2")));
        QVERIFY(!figure.contains(QLatin1String("#59a14f")));
    }

    // A figure spanning more than 30 times is drawn on a logarithmic axis, so that a lag p50 of 0.02 ms
    // shows beside a max of 15 ms; a narrower one stays linear. A series without a figure at a load (a run
    // whose measurement there failed) draws no bar there, on either axis, and the toolkit has nothing to
    // warn of: 0 has no logarithm.
    void logarithmicAxis_data()
    {
        QTest::addColumn<double>("smallest");
        QTest::addColumn<bool>("missingOne");
        QTest::addColumn<bool>("logarithmic");
        QTest::newRow("0.02 to 15 ms") << 0.02 << false << true;
        QTest::newRow("1 to 15 ms") << 1.0 << false << false;
        QTest::newRow("0.02 to 15 ms, one bar missing") << 0.02 << true << true;
        QTest::newRow("1 to 15 ms, one bar missing") << 1.0 << true << false;
    }

    void logarithmicAxis()
    {
        QFETCH(double, smallest);
        QFETCH(bool, missingOne);
        QFETCH(bool, logarithmic);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        Chart chart;
        chart.kind = Chart::Kind::Bars;
        chart.id = QStringLiteral("lag");
        chart.title = QStringLiteral("lag");
        chart.yTitle = QStringLiteral("lag, ms");
        chart.categories = {QStringLiteral("idle"), QStringLiteral("100 workers")};
        ChartSeries p50{QStringLiteral("p50"), {{0, smallest}, {1, smallest * 2}}};
        if (missingOne)
            p50.points.pop_back();
        chart.series = {p50, {QStringLiteral("max"), {{0, 3}, {1, 15}}}};
        QCOMPARE(ChartFigure(chart).contains(QLatin1String("lag, ms (logarithmic)")), logarithmic);
    }

    // Runs ordered by the instant they ran, whatever their zones: saved in Tokyo and 2 s later in New York,
    // or either side of a daylight-saving fall-back, where the later run's local time reads earlier.
    void historyInTime_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QDateTime>("earlierInstant");
        QTest::newRow("Tokyo, then New York 2 s later")
            << "2026-12-19T22:00:00+09:00"
            << "2026-12-19T08:00:02-05:00" << QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC);
        QTest::newRow("New York across the fall-back")
            << "2026-11-01T01:30:00-04:00"
            << "2026-11-01T01:10:00-05:00" << QDateTime(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC);
        QTest::newRow("UTC written as Z") << "2026-12-19T13:00:00Z"
                                          << "2026-12-19T14:00:01+01:00"
                                          << QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC);
    }

    void historyInTime()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        QFETCH(QDateTime, earlierInstant);
        const QJsonObject quiet = Parse(FileBytes(Fixture(QStringLiteral("quiet"))));
        std::vector<DatedRun> dated;
        // Given later first, and under file names that sort the wrong way too.
        for (const auto& [date, file] :
             {std::pair{later, QStringLiteral("a.json")}, std::pair{earlier, QStringLiteral("b.json")}}) {
            QString error;
            const auto report = RunReport::Parse(Serialize(WithContext(quiet, QStringLiteral("date"), date)), &error);
            QVERIFY2(report, qPrintable(error));
            dated.push_back(Dated(*report, file));
            QVERIFY(!dated.back().fromFileTime);
        }
        OrderByInstant(dated);
        QCOMPARE(dated[0].file, QStringLiteral("b.json"));
        QCOMPARE(dated[0].instant, earlierInstant);
        QVERIFY(dated[1].instant > dated[0].instant);
    }

    // A date without an offset could be any zone's: placed by its file's time, and said so.
    void historyWithoutOffset()
    {
        QFile file(Fixture(QStringLiteral("no-offset")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto report = RunReport::Parse(file.readAll(), &error);
        QVERIFY(report && !RunInstant(*report));
        const DatedRun noOffset = Dated(*report, Fixture(QStringLiteral("no-offset")));
        QVERIFY(noOffset.fromFileTime);
        QCOMPARE(noOffset.instant, QFileInfo(Fixture(QStringLiteral("no-offset"))).lastModified().toUTC());
    }

    // The saved history, in the order the runs ran, though their file names sort the other way.
    void savedHistoryInTime()
    {
        QTemporaryDir data;
        const QString results = data.filePath(QStringLiteral("zenthoral/results"));
        QVERIFY(QDir().mkpath(results));
        const QString host = QStringLiteral("history-test-host");
        for (const auto& [name, saved] : {std::pair{QStringLiteral("tokyo"), QStringLiteral("b.json")},
                                          std::pair{QStringLiteral("new-york"), QStringLiteral("a.json")}}) {
            QFile file(Fixture(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(WriteFileBytes(results + QLatin1Char('/') + saved,
                                   Serialize(WithContext(Parse(file.readAll()), QStringLiteral("host_name"), host))));
        }
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QString error;
        const auto history = LoadHistory(host, &error);
        qputenv("XDG_DATA_HOME", before);
        QVERIFY2(history, qPrintable(error));
        QCOMPARE(history->files, (QStringList{results + QStringLiteral("/b.json"), results + QStringLiteral("/a.json")}));
    }

    // A change of version, kernel or processor between two runs is named at the later run.
    void changesBetweenRuns()
    {
        std::vector<ComparedRun> runs = Compared({QStringLiteral("quiet"), QStringLiteral("same"), QStringLiteral("slower")});
        QJsonObject raw = runs[2].report.Raw();
        QString error;
        const auto changed = RunReport::Parse(
            Serialize(WithContext(raw, QStringLiteral("kernel"), QStringLiteral("Linux 7.0"))), &error);
        QVERIFY(changed);
        runs[2].report = *changed;
        const std::vector<RunChange> changes = Changes(runs);
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes[0].run, std::size_t(2));
        QCOMPARE(changes[0].what, QStringLiteral("kernel Linux 6.18.44-fc-v3296 -> Linux 7.0"));
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv); // the charts are drawn by Qt Charts

    CompareModelTest model;
    BenchCompareTest runs;
    // The fast model tests first; then the real runs.
    return QTest::qExec(&model, argc, argv) | QTest::qExec(&runs, argc, argv);
}
#include "tst_benchcompare.moc"
