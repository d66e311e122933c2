// A log-off's signal ends the program with exit code 0 at any moment of its start, not only once the
// toolkit is up; one that comes before the event loop ends it without running the loop.

#include "ProbedProgram.h"

#include <QTest>

#include <csignal>

class TestStartSignals : public QObject {
    Q_OBJECT

private slots:
    void signalDuringStartEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("loopRuns");
        for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
            QTest::addRow("%s before the toolkit starts", name) << signal << "toolkit" << false;
            QTest::addRow("%s while the main window is built", name) << signal << "window" << false;
            QTest::addRow("%s just before the event loop", name) << signal << "loop" << true;
        }
    }

    void signalDuringStartEndsTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(QString, moment);
        QFETCH(bool, loopRuns);
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_SIGNAL"), QStringLiteral("%1@%2").arg(signal).arg(moment));
        const ProbedRun run = RunProbed(QProcessEnvironment::systemEnvironment(), probe, {}, 60'000);
        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        QVERIFY2(run.log.contains(QStringLiteral("LOOP")) == loopRuns, qPrintable(run.Describe()));
        QVERIFY2(!run.err.contains(QStringLiteral("Exception")), qPrintable(run.Describe()));
    }
};

QTEST_GUILESS_MAIN(TestStartSignals)

#include "tst_startsignals.moc"
