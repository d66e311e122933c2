// The companion's JSON stays strict JSON whatever figures Google Benchmark hands it: a value that is
// not a number is left out, never written as a bare NaN or Infinity. The CSV, rendered from that JSON
// as every output is, holds the same rows, and leaves such a cell empty.

#include "cli/run/RunErrors.h"
#include "cli/run/StrictJsonReporter.h"
#include "cli/writers/ReportRender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// What a reporter writes of the runs, as a run of the companion hands them over.
std::string Written(const std::vector<benchmark::BenchmarkReporter::Run>& runs, const RunErrors& errors = {})
{
    std::ostringstream text;
    StrictJsonReporter reporter(errors);
    reporter.SetOutputStream(&text);
    reporter.SetErrorStream(&text);
    reporter.ReportContext(benchmark::BenchmarkReporter::Context());
    reporter.ReportRuns(runs);
    reporter.Finalize();
    return text.str();
}

} // namespace

class TestStrictJson : public QObject {
    Q_OBJECT

private slots:
    void figuresThatAreNotNumbersAreLeftOut_data();
    void figuresThatAreNotNumbersAreLeftOut();
    void anErrorNamesItsKind_data();
    void anErrorNamesItsKind();
};

void TestStrictJson::figuresThatAreNotNumbersAreLeftOut_data()
{
    QTest::addColumn<double>("counter");
    QTest::addColumn<double>("time");
    // A time that is not finite costs the whole row, a counter that is not finite only its own
    // member. Where rowKept is false, counterKept is not looked at.
    QTest::addColumn<bool>("rowKept");
    QTest::addColumn<bool>("counterKept");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("all finite") << 2.5 << 0.05 << true << true;
    QTest::newRow("a counter NaN") << nan << 0.05 << true << false;
    QTest::newRow("a counter infinite") << -infinity << 0.05 << true << false;
    QTest::newRow("the time NaN") << 2.5 << nan << false << false;
}

void TestStrictJson::figuresThatAreNotNumbersAreLeftOut()
{
    QFETCH(double, counter);
    QFETCH(double, time);
    QFETCH(bool, rowKept);
    QFETCH(bool, counterKept);

    benchmark::BenchmarkReporter::Run run;
    run.run_name.function_name = "Lag/Idle";
    run.run_type = benchmark::BenchmarkReporter::Run::RT_Aggregate;
    run.aggregate_name = "cv";
    run.iterations = 1;
    run.real_accumulated_time = time;
    run.cpu_accumulated_time = 0.01;
    run.counters["lag_p99_ms"] = benchmark::Counter(counter);
    benchmark::BenchmarkReporter::Run finite = run;
    finite.run_name.function_name = "Press";
    finite.real_accumulated_time = 0.06;
    finite.counters["lag_p99_ms"] = benchmark::Counter(1.0);

    const std::string text = Written({run, finite});
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + text.c_str()));
    const QJsonArray benchmarks = json.object().value("benchmarks").toArray();
    QCOMPARE(benchmarks.size(), rowKept ? 2 : 1);
    QVERIFY(benchmarks.last().toObject().value("name").toString().startsWith(QStringLiteral("Press")));
    if (rowKept)
        QCOMPARE(benchmarks.first().toObject().contains("lag_p99_ms"), counterKept);

    // The run adds what names the program and the machine to the context.
    QJsonObject report = json.object();
    QJsonObject context = report.value("context").toObject();
    context.insert("zenthoral_version", "1.0");
    context.insert("report_format", "1");
    context.insert("cores_allowed", "2");
    report.insert("context", context);
    QString unread;
    const auto csv = RenderReport(QJsonDocument(report).toJson(), ReportFormat::Csv, &unread);
    QVERIFY2(csv, qPrintable(unread));
    const QStringList lines = QString::fromUtf8(*csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + benchmarks.size()); // the header, then the JSON's rows
    QVERIFY(lines.last().startsWith(QStringLiteral("\"Press")));
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("nan"), Qt::CaseInsensitive));
    if (rowKept)
        QCOMPARE(lines[1].section(QLatin1Char(','), -1), counterKept ? QStringLiteral("2.5") : QString());
}

void TestStrictJson::anErrorNamesItsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("written"); // the entry's error_kind; empty for none
    QTest::newRow("a wrong sum") << int(ErrorKind::WrongSum) << "wrong_sum";
    QTest::newRow("the program failed") << int(ErrorKind::Program) << "program";
    QTest::newRow("the measurement could not be taken") << int(ErrorKind::Measurement) << "measurement";
    QTest::newRow("an error the run holds no kind of") << int(ErrorKind::Unnamed) << "";
}

// Each failed entry names the kind its error was added with, found by its text; the entries beside it, one
// before and one after as the library hands them over, stay as they were, and the whole stays strict JSON.
void TestStrictJson::anErrorNamesItsKind()
{
    QFETCH(int, kind);
    QFETCH(QString, written);
    RunErrors errors;
    errors.Add("Startup/FirstPaint: zenthoral-startup-probe is not installed beside zenthoral-bench", ErrorKind::Program);
    benchmark::BenchmarkReporter::Run failed;
    failed.run_name.function_name = "Startup/Settled";
    failed.error_occurred = true;
    failed.error_message = "Startup/Settled: a program's peak memory could not be read";
    errors.Add(failed.error_message, ErrorKind(kind));
    benchmark::BenchmarkReporter::Run measured;
    measured.run_name.function_name = "Press";
    measured.iterations = 1;
    measured.real_accumulated_time = 0.06;
    measured.cpu_accumulated_time = 0.01;
    measured.counters["cores_used"] = benchmark::Counter(1.0);

    const std::string text = Written({measured, failed, measured}, errors);
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + text.c_str()));
    const QJsonArray benchmarks = json.object().value("benchmarks").toArray();
    QCOMPARE(benchmarks.size(), 3);
    const QJsonObject entry = benchmarks[1].toObject();
    QCOMPARE(entry.value("error_message").toString(), QString::fromStdString(failed.error_message));
    QCOMPARE(entry.value("error_kind").toString(), written);
    QCOMPARE(entry.contains("error_kind"), !written.isEmpty());
    for (const int other : {0, 2}) {
        QVERIFY(!benchmarks[other].toObject().contains("error_kind"));
        QCOMPARE(benchmarks[other].toObject().value("cores_used").toDouble(), 1.0);
    }
}

QTEST_APPLESS_MAIN(TestStrictJson)

#include "tst_strictjson.moc"
