// The companion's JSON stays strict JSON whatever figures Google Benchmark hands it: a value that is
// not a number is left out, never written as a bare NaN or Infinity. The CSV, rendered from that JSON
// as every output is, holds the same rows, and leaves such a cell empty.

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
std::string Written(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    std::ostringstream text;
    StrictJsonReporter reporter;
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
};

void TestStrictJson::figuresThatAreNotNumbersAreLeftOut_data()
{
    QTest::addColumn<double>("counter");
    QTest::addColumn<double>("time");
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

QTEST_APPLESS_MAIN(TestStrictJson)

#include "tst_strictjson.moc"
