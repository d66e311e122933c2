// zenthoral-bench compare as its users run it: reports of real runs side by side, the reasons a run is
// not comparable, bad input refused with the file named, and this machine's saved history.

#include "BenchProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

Outcome RunBench(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), arguments, environment);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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

// The median of a measurement's figure (its time, in ms, by default) as the report holds it; NaN for none.
double Median(const QJsonObject& report, const QString& measurement, const QString& figure = QStringLiteral("real_time"))
{
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString().startsWith(measurement + QLatin1Char('/'))
            && entry.value(QStringLiteral("aggregate_name")).toString() == QLatin1String("median"))
            return entry.value(figure).toDouble(NAN);
    }
    return NAN;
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
    for (const QJsonValue& value : Without(report, QStringLiteral("Throughput/")).value(QStringLiteral("benchmarks")).toArray()) {
        QJsonObject entry = value.toObject();
        for (const char* later : {"plain_speedup", "vs_plain", "cores_used", "others_load"})
            entry.remove(QLatin1String(later));
        kept.append(entry);
    }
    report.insert(QStringLiteral("benchmarks"), kept);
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

// The table's row for a run: its cells, split where the table puts two spaces or more.
QStringList Row(const QByteArray& table, const QString& label)
{
    for (const QString& line : QString::fromUtf8(table).split(QLatin1Char('\n'))) {
        const QStringList cells = line.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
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
    QByteArray first_;
    QByteArray second_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Two short real runs: as many repeats as a comparison asks, a lone worker, two press counts and a
        // short throughput.
        for (QByteArray* report : {&first_, &second_}) {
            const Outcome run = RunBench({QStringLiteral("--repeats=3"), QStringLiteral("--sections=press,scaling,throughput"),
                                          QStringLiteral("--presses=1,2"), QStringLiteral("--throughput-seconds=0.2"),
                                          QStringLiteral("--quiet"), QStringLiteral("--format=json")});
            QCOMPARE(run.exitCode, 0);
            *report = run.out;
        }
        QVERIFY(WriteBytes(Path(QStringLiteral("first.json")), first_));
        QVERIFY(WriteBytes(Path(QStringLiteral("second.json")), second_));
    }

    void comparesTwoRuns()
    {
        const QString page = Path(QStringLiteral("comparison.html"));
        const Outcome compare = RunBench({QStringLiteral("compare"), Path(QStringLiteral("first.json")),
                                          Path(QStringLiteral("second.json")), QStringLiteral("--out=") + page});
        QCOMPARE(compare.exitCode, 0);
        QVERIFY2(compare.err.isEmpty(), compare.err.constData());
        for (const auto& [label, report] : {std::pair{QStringLiteral("first"), &first_}, std::pair{QStringLiteral("second"), &second_}}) {
            const QStringList row = Row(compare.out, label);
            QVERIFY2(row.size() >= 8, qPrintable(QString::fromUtf8(compare.out)));
            // Per core: sums per second of the lone worker whose median the report holds.
            const double lone = Median(Parse(*report), QStringLiteral("Scaling/LoneWorker"));
            QCOMPARE(row[4], QString::number(1000 / lone, 'f', 2));
        }
        QStringList ranks{Row(compare.out, QStringLiteral("first"))[5], Row(compare.out, QStringLiteral("second"))[5]};
        ranks.sort();
        QCOMPARE(ranks, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(compare.out.contains("Do the two differ?"));
        const QByteArray html = ReadBytes(page);
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        QVERIFY(html.contains("data-series=\"2\""));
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
        QTest::newRow("one without the larger count")
            << first << Without(second, QStringLiteral("Scaling/Presses:2")) << "vs plain (4 workers)" << 4 << true
            << QStringList{one, throughput};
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
        QVERIFY(WriteBytes(Path(QStringLiteral("a.json")), Serialize(a)));
        QVERIFY(WriteBytes(Path(QStringLiteral("b.json")), Serialize(b)));
        const Outcome compare = RunBench({QStringLiteral("compare"), Path(QStringLiteral("a.json")), Path(QStringLiteral("b.json"))});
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
                QVERIFY2(row.size() == 4 && ShowsMedian(row[1], Median(a, where.first, where.second))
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
        QVERIFY(WriteBytes(other, report));
        const Outcome compare = RunBench({QStringLiteral("compare"), Path(QStringLiteral("first.json")), other});
        QCOMPARE(compare.exitCode, 0);
        QVERIFY2(!Row(compare.out, QStringLiteral("nan")).isEmpty(), compare.out.constData());
    }

    void marksRunsNotComparable_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("reason");
        const QJsonObject report = Parse(second_);
        QTest::newRow("another version") << Serialize(WithContext(report, QStringLiteral("zenthoral_version"), QStringLiteral("0.9.0")))
                                         << "another program version (0.9.0";
        QTest::newRow("another build") << Serialize(WithContext(report, QStringLiteral("compiler_flags"), QStringLiteral("-O0")))
                                       << "another build";
        QTest::newRow("too few repeats") << Serialize(WithContext(report, QStringLiteral("repeats"), QStringLiteral("2")))
                                         << "too few repeats (2";
        QTest::newRow("a busy machine") << Serialize(WithContext(report, QStringLiteral("load_avg"), QJsonArray{1e6, 1, 1}))
                                        << "load average 1000000.00 at start";
        QJsonObject wrong = report;
        QJsonArray benchmarks = wrong.value(QStringLiteral("benchmarks")).toArray();
        benchmarks.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Press/process_time/manual_time")},
                                      {QStringLiteral("run_name"), QStringLiteral("Press/process_time/manual_time")},
                                      {QStringLiteral("run_type"), QStringLiteral("iteration")},
                                      {QStringLiteral("error_occurred"), true},
                                      {QStringLiteral("error_message"), QStringLiteral("Press: wrong sum")}});
        wrong.insert(QStringLiteral("benchmarks"), benchmarks);
        QTest::newRow("a wrong sum") << Serialize(wrong) << "a wrong sum";
    }

    void marksRunsNotComparable()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, reason);
        const QString other = Path(QStringLiteral("other.json"));
        QVERIFY(WriteBytes(other, second));
        const Outcome compare = RunBench({QStringLiteral("compare"), Path(QStringLiteral("first.json")), other});
        QCOMPARE(compare.exitCode, 0);
        const QStringList row = Row(compare.out, QStringLiteral("other"));
        QVERIFY2(!row.isEmpty() && row.last().startsWith(QLatin1String("no: ")) && row.last().contains(reason),
                 qPrintable(QString::fromUtf8(compare.out)));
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
        QTest::newRow("a later report format")
            << Serialize(WithContext(report, QStringLiteral("report_format"), QStringLiteral("2")))
            << "report format 2";
        QTest::newRow("a time in no known unit") << QByteArray(first_).replace("\"time_unit\": \"ms\"", "\"time_unit\": \"fortnights\"")
                                                 << "no time in a unit";
        QTest::newRow("the same run twice") << first_ << "the same run as";
    }

    void refusesBadInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString bad = Path(QStringLiteral("bad.json"));
        QFile::remove(bad);
        if (!content.isNull())
            QVERIFY(WriteBytes(bad, content));
        const QString page = Path(QStringLiteral("bad.html"));
        QFile::remove(page);
        const Outcome compare = RunBench({QStringLiteral("compare"), Path(QStringLiteral("first.json")), bad,
                                          QStringLiteral("--out=") + page});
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
        QCOMPARE(Parse(ReadBytes(firstSaved)).value(QStringLiteral("context")).toObject().value(QStringLiteral("date")).toString(),
                 dates.first());
        const Outcome history = RunBench({QStringLiteral("compare"), QStringLiteral("--history")}, environment);
        QCOMPARE(history.exitCode, 0);
        const QString table = QString::fromUtf8(history.out);
        const qsizetype older = table.indexOf(QFileInfo(files[0]).completeBaseName());
        const qsizetype newer = table.indexOf(QFileInfo(files[1]).completeBaseName());
        QVERIFY2(older > 0 && newer > older, qPrintable(table));
    }
};

QTEST_GUILESS_MAIN(BenchCompareTest)
#include "tst_benchcompare.moc"
