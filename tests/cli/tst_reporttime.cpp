// A report's date read in each form ISO 8601 allows for a time with its offset, and the dates that give no
// instant named for what they are: one without a time zone, one that is no date at all, none. Through what
// compare shows of them: the instant that orders a history, and the history table's date.

#include "cli/compare/Comparison.h"
#include "cli/compare/History.h"
#include "cli/report/ReportTime.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A real run's report (from the comparison fixtures) with the date given.
std::optional<RunReport> Dated(const QString& date)
{
    QFile file(QStringLiteral(COMPARE_FIXTURES "/quiet.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    if (date.isNull())
        context.remove(QStringLiteral("date"));
    else
        context.insert(QStringLiteral("date"), date);
    report.insert(QStringLiteral("context"), context);
    QString error;
    return RunReport::Parse(QJsonDocument(report).toJson(), &error);
}

} // namespace

class TestReportTime : public QObject {
    Q_OBJECT

private slots:
    void readsTheDate_data();
    void readsTheDate();
};

void TestReportTime::readsTheDate_data()
{
    QTest::addColumn<QString>("date"); // null: the report has none
    QTest::addColumn<QString>("instant"); // in UTC, as ISO 8601 with milliseconds; empty where there is none
    QTest::addColumn<QString>("problem"); // how compare's history note says there is no instant

    const QString none;
    // As Google Benchmark writes it, and the other ways of writing the same instant.
    const QString tokyo = QStringLiteral("2026-12-19T04:04:05.000Z");
    QTest::newRow("+09:00") << "2026-12-19T13:04:05+09:00" << tokyo << none;
    QTest::newRow("+0900") << "2026-12-19T13:04:05+0900" << tokyo << none;
    QTest::newRow("+09") << "2026-12-19T13:04:05+09" << tokyo << none;
    QTest::newRow("basic format") << "20261219T130405+0900" << tokyo << none;
    QTest::newRow("Z") << "2026-12-19T04:04:05Z" << tokyo << none;
    QTest::newRow("z") << "2026-12-19T04:04:05z" << tokyo << none;
    QTest::newRow("lowercase t and z") << "2026-12-19t04:04:05z" << tokyo << none;
    QTest::newRow("+00:00") << "2026-12-19T04:04:05+00:00" << tokyo << none;
    QTest::newRow("-00:00") << "2026-12-19T04:04:05-00:00" << tokyo << none;
    QTest::newRow("a space for T") << "2026-12-19 13:04:05+09:00" << tokyo << none;
    QTest::newRow("surrounding spaces") << " 2026-12-19T13:04:05+09:00\n" << tokyo << none;
    QTest::newRow("-05:30, with microseconds")
        << "2026-12-18T22:34:05.123456-05:30" << QStringLiteral("2026-12-19T04:04:05.123Z") << none;
    QTest::newRow("a comma before the fraction")
        << "2026-12-19T04:04:05,5Z" << QStringLiteral("2026-12-19T04:04:05.500Z") << none;
    QTest::newRow("minutes without seconds") << "2026-12-19T13:04+09" << QStringLiteral("2026-12-19T04:04:00.000Z") << none;
    QTest::newRow("24:00, the end of the day") << "2026-12-19T24:00:00Z" << QStringLiteral("2026-12-20T00:00:00.000Z") << none;
    QTest::newRow("the offset across the new year")
        << "2027-01-01T01:00:00+02:00" << QStringLiteral("2026-12-31T23:00:00.000Z") << none;
    QTest::newRow("a leap second, at the end of its minute")
        << "2016-12-31T23:59:60Z" << QStringLiteral("2016-12-31T23:59:59.999Z") << none;
    QTest::newRow("29 February of a leap year") << "2028-02-29T12:00:00Z" << QStringLiteral("2028-02-29T12:00:00.000Z") << none;

    const QString noZone = QStringLiteral("its date names no time zone");
    QTest::newRow("no offset") << "2026-12-19T13:04:05" << none << noZone;
    QTest::newRow("no offset, with a fraction") << "2026-12-19T13:04:05.250" << none << noZone;

    const auto invalid = [](const char* date) {
        return QStringLiteral("its date \"%1\" is not a valid date and time").arg(QLatin1String(date));
    };
    for (const char* date :
         {"2026-13-45T10:00:00+00:00", "2026-13-45T10:00:00", "2026-02-30T10:00:00Z", "2027-02-29T12:00:00Z",
          "2026-12-19T25:00:00Z", "2026-12-19T24:00:01Z", "2026-12-19T13:61:00Z", "2026-12-19T13:04:05+24:00",
          "2026-12-19T13:04:05+09:60", "2026-12-19T13:04:05+9", "2026-12-19T13:04:05 +09:00", "2026-12-19T13:04:05+09:00Z",
          "2026-12-19", "yesterday", "2026-12-19T13:04:05.+09:00"})
        QTest::newRow(date) << date << none << invalid(date);
    QTest::newRow("an empty date") << "" << none << "it has no date";
    QTest::newRow("no date") << QString() << none << "it has no date";
}

void TestReportTime::readsTheDate()
{
    QFETCH(QString, date);
    QFETCH(QString, instant);
    QFETCH(QString, problem);
    const auto report = Dated(date);
    QVERIFY(report);
    const std::optional<QDateTime> read = RunInstant(*report);
    QCOMPARE(read ? read->toString(Qt::ISODateWithMs) : QString(), instant);
    QCOMPARE(ReadReportTime(report->Date()).Problem(), problem);

    // The history's table: the instant in UTC, or the date as written with why it places no run.
    std::vector<ComparedRun> runs(1);
    runs.front().file = QStringLiteral("run.json");
    runs.front().label = QStringLiteral("run");
    runs.front().report = *report;
    CompareRuns(runs);
    const std::vector<QStringList> rows = ComparisonRows(runs, RowOrder::Given);
    QCOMPARE(rows.size(), std::size_t(2));
    const qsizetype column = rows.front().indexOf(QStringLiteral("ran, UTC"));
    QVERIFY2(column >= 0, qPrintable(rows.front().join(QLatin1Char('|'))));
    const QString shortProblem = problem == QLatin1String("it has no date")         ? QStringLiteral("no date")
                                 : problem.startsWith(QLatin1String("its date \"")) ? QStringLiteral("not a valid date")
                                                                                    : QStringLiteral("no time zone");
    QCOMPARE(rows.back()[column], read ? read->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : QStringLiteral("%1 (%2)").arg(report->Date(), shortProblem));
}

QTEST_GUILESS_MAIN(TestReportTime)
#include "tst_reporttime.moc"
