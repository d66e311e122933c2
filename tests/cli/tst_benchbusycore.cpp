// zenthoral-bench on a core that a busy loop shares: a speed-up above the cores allowed is impossible,
// and no pair that claims one passes unflagged. Run alone, as its busy loop would slow any test beside it.

#include "BenchProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

class TestBenchBusyCore : public QObject {
    Q_OBJECT

private slots:
    void speedupNeverExceedsTheCores();
};

// A busy loop on the only core allowed slows a lone worker far more than many workers, whose share of
// the core grows with their number. Whatever the shares, no figure may claim more than that one core.
void TestBenchBusyCore::speedupNeverExceedsTheCores()
{
    const int core = FirstAllowedCore();
    QProcess busy;
    // The loop ends with this test however the test ends: a test killed by a timeout or a cancelled run
    // runs no clean-up of its own, and the loop would go on taking a core.
    busy.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    busy.start(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(core), QStringLiteral("sh"),
                                           QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    QVERIFY(busy.waitForStarted());
    const auto stop = qScopeGuard([&] {
        busy.kill();
        busy.waitForFinished();
    });
    const Outcome run = RunBench({QStringLiteral("--cpus=%1").arg(core), QStringLiteral("--sections=scaling"),
                                  QStringLiteral("--presses=2"), QStringLiteral("--repeats=3"), QStringLiteral("--format=json"),
                                  QStringLiteral("-q")});
    const QJsonArray benchmarks = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("benchmarks")).toArray();
    int busyRepeats = 0;
    int shown = 0;
    for (const QJsonValue& value : benchmarks) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString() != QLatin1String("Scaling/Presses:2/process_time/manual_time")
            || entry.value(QStringLiteral("run_type")).toString() != QLatin1String("iteration"))
            continue;
        QVERIFY2(!entry.value(QStringLiteral("error_occurred")).toBool(),
                 qPrintable(entry.value(QStringLiteral("error_message")).toString()));
        // The run's own completions stand either way.
        QVERIFY(entry.value(QStringLiteral("last_completion_ms")).toDouble() > 0);
        if (entry.value(QStringLiteral("settled")).toDouble(NAN) == 0) {
            // Never settled: its figures written as measured, for the report's reader to name busy.
            QVERIFY(entry.value(QStringLiteral("speedup")).toDouble() > 1.1);
            ++busyRepeats;
        } else {
            // One core, within the few per cent a lone worker's own fixed costs make.
            QVERIFY2(entry.value(QStringLiteral("speedup")).toDouble() <= 1.1,
                     qPrintable(QString::number(entry.value(QStringLiteral("speedup")).toDouble())));
            ++shown;
        }
    }
    QCOMPARE(busyRepeats + shown, 3);
    // A busy machine is no failure of the program.
    QCOMPARE(run.exitCode, 0);
}

QTEST_GUILESS_MAIN(TestBenchBusyCore)
#include "tst_benchbusycore.moc"
