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

// The median of a measurement's time, in ms, as the report holds it.
double MedianTime(const QJsonObject& report, const QString& measurement)
{
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString().startsWith(measurement + QLatin1Char('/'))
            && entry.value(QStringLiteral("aggregate_name")).toString() == QLatin1String("median"))
            return entry.value(QStringLiteral("real_time")).toDouble();
    }
    return NAN;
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
        // Two short real runs: as many repeats as a comparison asks, a lone worker and one press count.
        for (QByteArray* report : {&first_, &second_}) {
            const Outcome run = RunBench({QStringLiteral("--repeats=3"), QStringLiteral("--sections=press,scaling"),
                                          QStringLiteral("--presses=1"), QStringLiteral("--quiet"),
                                          QStringLiteral("--format=json")});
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
            const double lone = MedianTime(Parse(*report), QStringLiteral("Scaling/LoneWorker"));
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
