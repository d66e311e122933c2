// The progress bar's time left and line, on a clock of the test's own: the time left from the time the
// repeats took, each measurement's own first, its section's before it has any; the elapsed time moving
// inside a repeat; a name too long for the line shortened with a mark.

#include "cli/run/Progress.h"

#include <QStringList>
#include <QTest>

namespace {

using namespace std::chrono_literals;

struct TestClock {
    std::chrono::steady_clock::time_point now{};
    Progress::Clock Reader()
    {
        return [this] { return now; };
    }
};

// A run of a press measured 3 times and two lag loads twice each; "SECONDS NAME": that repeat begins then.
void Run(Progress& progress, TestClock& clock, const QStringList& begins)
{
    progress.Expect("Press", 3);
    progress.Expect("Lag/Idle", 2);
    progress.Expect("Lag/Workers:4", 2);
    progress.Plan(7);
    for (const QString& begin : begins) {
        clock.now = std::chrono::steady_clock::time_point(std::chrono::seconds(begin.section(QLatin1Char(' '), 0, 0).toInt()));
        progress.Begin(begin.section(QLatin1Char(' '), 1).toStdString());
    }
}

} // namespace

class ProgressTest : public QObject {
    Q_OBJECT

private slots:
    void leftFromTheTimeTaken_data()
    {
        QTest::addColumn<QStringList>("begins");
        QTest::addColumn<int>("at"); // seconds
        QTest::addColumn<int>("left"); // seconds; -1: not known yet
        const QStringList presses{"0 Press", "1 Press", "2 Press"};
        QTest::newRow("nothing done yet") << QStringList{"0 Press"} << 0 << -1;
        QTest::newRow("the first press done") << QStringList{"0 Press", "1 Press"} << 1 << 6;
        // The lag loads not begun yet, at the time a press took: nothing else is known.
        QTest::newRow("the presses done") << presses + QStringList{"3 Lag/Idle"} << 3 << 4;
        // One idle repeat took 10 s: the other idle repeat and the next load's two at that.
        QTest::newRow("a lag load's repeat done") << presses + QStringList{"3 Lag/Idle", "13 Lag/Idle"} << 13 << 30;
        QTest::newRow("inside that repeat") << presses + QStringList{"3 Lag/Idle", "13 Lag/Idle"} << 18 << 25;
        QTest::newRow("a repeat that overran") << presses + QStringList{"3 Lag/Idle", "13 Lag/Idle"} << 30 << 20;
        // The next load's own time, once it has one, in place of its section's.
        QTest::newRow("the next load's own time")
            << presses + QStringList{"3 Lag/Idle", "13 Lag/Idle", "23 Lag/Workers:4", "25 Lag/Workers:4"} << 25 << 2;
    }

    void leftFromTheTimeTaken()
    {
        QFETCH(QStringList, begins);
        QFETCH(int, at);
        QFETCH(int, left);
        TestClock clock;
        Progress progress(false, clock.Reader());
        Run(progress, clock, begins);
        clock.now = std::chrono::steady_clock::time_point(std::chrono::seconds(at));
        const auto estimate = progress.Left();
        QCOMPARE(estimate.has_value(), left >= 0);
        if (estimate)
            QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(*estimate).count(), left);
    }

    // The line at a width: never wider than one column short of it, the elapsed time as the clock says,
    // and the name whole where it fits, else shortened and marked.
    void lineFitsAndMarksAShortenedName_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("contains");
        // The idle load's repeats took 10 s and 1 s: the next load's two at 5.5 s each.
        QTest::newRow("200 columns") << 200 << 14 << "  0:14 elapsed, ~0:11 left  Lag/Workers:4";
        QTest::newRow("elapsed moving in the repeat") << 200 << 20 << "  0:20 elapsed, ~0:05 left  Lag/Workers:4";
        QTest::newRow("70 columns: the bar gives way") << 70 << 14 << "  0:14 elapsed, ~0:11 left  Lag/Workers:4";
        QTest::newRow("50 columns: shortened, marked") << 50 << 14 << "  0:14 elapsed, ~0:11 left  Lag\u2026";
        QTest::newRow("55 columns: shortened, marked") << 55 << 14 << "  0:14 elapsed, ~0:11 left  Lag/Wor\u2026";
    }

    void lineFitsAndMarksAShortenedName()
    {
        QFETCH(int, columns);
        QFETCH(int, at);
        QFETCH(QString, contains);
        TestClock clock;
        Progress progress(false, clock.Reader());
        Run(progress, clock, {"0 Press", "1 Press", "2 Press", "3 Lag/Idle", "13 Lag/Idle", "14 Lag/Workers:4"});
        clock.now = std::chrono::steady_clock::time_point(std::chrono::seconds(at));
        const QString line = QString::fromStdString(progress.Line(columns));
        QVERIFY2(line.size() <= columns - 1, qPrintable(line));
        QVERIFY2(line.endsWith(contains), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(ProgressTest)
#include "tst_progress.moc"
