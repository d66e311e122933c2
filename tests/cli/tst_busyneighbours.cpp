// The table names the rows measured while other processes kept the allowed cores busy, under the
// table of their section, and no others.

#include "cli/report/RunReport.h"
#include "cli/writers/ReportTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Checks the busy-neighbour lines from JSON input to printed text. Each data row supplies load and
// speed-up figures, which become three benchmark runs in a JSON report; the report goes through
// RunReport::Parse and then ReportTable, and the matching lines of the text are compared with the
// expected ones. A figure given as NAN leaves its key out of the run, since JSON has no NaN, so
// the tests also cover reports without these measurements.
QJsonObject Measured(const QString& name, double othersLoad, double vsPlain = NAN)
{
    QJsonObject run{{"name", name},      {"run_name", name}, {"run_type", "iteration"}, {"iterations", 1},
                    {"real_time", 60.0}, {"cpu_time", 60.0}, {"time_unit", "ms"},       {"cores_used", 1.5}};
    if (!std::isnan(othersLoad))
        run.insert(QStringLiteral("others_load"), othersLoad);
    if (!std::isnan(vsPlain))
        run.insert(QStringLiteral("vs_plain"), vsPlain);
    return run;
}

} // namespace

class TestBusyNeighbours : public QObject {
    Q_OBJECT

private slots:
    void busyRowsAreNamed_data();
    void busyRowsAreNamed();
};

// Qt Test calls this before the test of the same name and runs that test once per row. Values are
// streamed in column order, and the column names must match the QFETCH names.
void TestBusyNeighbours::busyRowsAreNamed_data()
{
    QTest::addColumn<double>("pressLoad");
    QTest::addColumn<double>("loneLoad");
    QTest::addColumn<double>("pressesLoad");
    QTest::addColumn<double>("pressesVsPlain"); // the speed-up over the plain threads' beside it
    QTest::addColumn<QStringList>("lines"); // the busy-neighbour lines, in the table's order
    const double none = NAN;
    QTest::newRow("a quiet machine") << 0.1 << 0.25 << 0.0 << 0.95 << QStringList{};
    // Figures of exactly 0.5 and 1.03 must stay unreported, whereas 0.6 in the last row is named.
    QTest::newRow("at the thresholds") << 0.5 << 0.5 << 0.5 << 1.03 << QStringList{};
    QTest::newRow("no figure") << none << none << none << none << QStringList{};
    QTest::newRow("above its ideal on a quiet machine")
        << 0.1 << 0.25 << 0.2 << 1.11
        << QStringList{"  busy neighbours:  Scaling/Presses:8 (above what plain threads did beside it)"};
    // Both reasons share one pair of brackets, load first, and 2.94 is printed as 2.9.
    QTest::newRow("busy and above its ideal")
        << 0.1 << 0.25 << 2.94 << 1.11
        << QStringList{"  busy neighbours:  Scaling/Presses:8 (2.9 cores busy with other work; above what plain "
                       "threads did beside it)"};
    QTest::newRow("one busy row") << 0.2 << 0.3 << 2.94 << none
                                  << QStringList{"  busy neighbours:  Scaling/Presses:8 (2.9 cores busy with other work)"};
    // Two busy rows in one section share a single line, joined by a comma, while Press gets its
    // own.
    QTest::newRow("both sections")
        << 0.6 << 7.0 << 7.04 << none
        << QStringList{"  busy neighbours:  Press (0.6 cores busy with other work)",
                       "  busy neighbours:  Scaling/LoneWorker (7.0 cores busy with other work), Scaling/Presses:8 "
                       "(7.0 cores busy with other work)"};
}

void TestBusyNeighbours::busyRowsAreNamed()
{
    QFETCH(double, pressLoad);
    QFETCH(double, loneLoad);
    QFETCH(double, pressesLoad);
    QFETCH(double, pressesVsPlain);
    QFETCH(QStringList, lines);

    const QJsonObject json{
        {"context",
         QJsonObject{{"zenthoral_version", "1.0.0"}, {"report_format", "1"}, {"cores_allowed", "8"}, {"cores_online", "8"}}},
        {"benchmarks", QJsonArray{Measured("Press", pressLoad), Measured("Scaling/LoneWorker", loneLoad),
                                  Measured("Scaling/Presses:8", pressesLoad, pressesVsPlain)}}};
    QString error;
    const auto report = RunReport::Parse(QJsonDocument(json).toJson(), &error);
    // A failed check returns from the test here, so the dereference below needs a parsed report.
    QVERIFY2(report, qPrintable(error));
    const QString table = QString::fromStdString(ReportTable(*report, 200));
    QStringList found = table.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^  busy neighbours:")));
    // Comparing whole lists makes a surplus, missing or reordered line fail. Past this point both
    // expected lines are in the table, so a missing Scaling heading, found at -1, fails the first
    // comparison below.
    QCOMPARE(found, lines);
    // Each line is under its own section's table.
    if (lines.size() == 2)
        QVERIFY(table.indexOf(lines[0]) < table.indexOf(QStringLiteral("\nScaling:"))
                && table.indexOf(QStringLiteral("\nScaling:")) < table.indexOf(lines[1]));
}

QTEST_APPLESS_MAIN(TestBusyNeighbours)

#include "tst_busyneighbours.moc"
