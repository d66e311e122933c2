// The table names the rows measured while other processes kept the allowed cores busy, under the
// table of their section, and no others.

#include "cli/writers/TableReporter.h"

#include <QTest>

#include <sstream>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

Run Measured(const std::string& name, double othersLoad)
{
    Run run;
    run.run_name.function_name = name;
    run.run_type = Run::RT_Iteration;
    run.iterations = 1;
    run.time_unit = benchmark::kMillisecond;
    run.real_accumulated_time = 0.06;
    run.cpu_accumulated_time = 0.06;
    run.counters["cores_used"] = benchmark::Counter(1.5);
    if (!std::isnan(othersLoad))
        run.counters["others_load"] = benchmark::Counter(othersLoad);
    return run;
}

} // namespace

class TestBusyNeighbours : public QObject {
    Q_OBJECT

private slots:
    void busyRowsAreNamed_data();
    void busyRowsAreNamed();
};

void TestBusyNeighbours::busyRowsAreNamed_data()
{
    QTest::addColumn<double>("pressLoad");
    QTest::addColumn<double>("loneLoad");
    QTest::addColumn<double>("pressesLoad");
    QTest::addColumn<QStringList>("lines"); // the busy-neighbour lines, in the table's order
    const double none = NAN;
    QTest::newRow("a quiet machine") << 0.1 << 0.25 << -0.05 << QStringList{};
    QTest::newRow("at the threshold") << 0.5 << 0.5 << 0.5 << QStringList{};
    QTest::newRow("no figure") << none << none << none << QStringList{};
    QTest::newRow("one busy row")
        << 0.2 << 0.3 << 2.94 << QStringList{"  busy neighbours:  Scaling/Presses:8 (2.9 cores busy with other work)"};
    QTest::newRow("both sections")
        << 0.6 << 7.0 << 7.04
        << QStringList{"  busy neighbours:  Press (0.6 cores busy with other work)",
                       "  busy neighbours:  Scaling/LoneWorker (7.0 cores busy with other work), Scaling/Presses:8 "
                       "(7.0 cores busy with other work)"};
}

void TestBusyNeighbours::busyRowsAreNamed()
{
    QFETCH(double, pressLoad);
    QFETCH(double, loneLoad);
    QFETCH(double, pressesLoad);
    QFETCH(QStringList, lines);

    Machine machine;
    machine.coresAllowed = machine.coresOnline = 8;
    TableReporter reporter(machine);
    std::ostringstream text;
    reporter.SetOutputStream(&text);
    reporter.SetErrorStream(&text);
    reporter.ReportRuns({Measured("Press", pressLoad)});
    reporter.ReportRuns({Measured("Scaling/LoneWorker", loneLoad)});
    reporter.ReportRuns({Measured("Scaling/Presses:8", pressesLoad)});
    reporter.Finalize();

    const QString table = QString::fromStdString(text.str());
    QStringList found = table.split(QLatin1Char('\n')).filter(QStringLiteral("busy neighbours"));
    QCOMPARE(found, lines);
    // Each line is under its own section's table.
    if (lines.size() == 2)
        QVERIFY(table.indexOf(lines[0]) < table.indexOf(QStringLiteral("\nScaling:"))
                && table.indexOf(QStringLiteral("\nScaling:")) < table.indexOf(lines[1]));
}

QTEST_APPLESS_MAIN(TestBusyNeighbours)

#include "tst_busyneighbours.moc"
