// A display that goes away under the real program, as the display server does first at many a log-off,
// ends the session: exit code 0, idle or during a run, with no error report.

#include "LongerRuns.h"
#include "ProbedProgram.h"
#include "XServer.h"

#include <QTest>

class TestDisplayLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!XServer::Available())
            QSKIP("Xvfb is missing (tools/install-deps installs it)");
    }

    void lostDisplayEndsTheSession_data()
    {
        QTest::addColumn<bool>("duringARun");
        QTest::newRow("idle") << false;
        QTest::newRow("during a run") << true;
    }

    void lostDisplayEndsTheSession()
    {
        QFETCH(bool, duringARun);
        // A run too short to still be under way when the display goes proves nothing: it is tried again longer.
        for (const int presses : LongerRuns(duringARun ? 16 : 0)) {
            XServer server;
            QVERIFY(!server.Display().isEmpty());
            QProcessEnvironment probe;
            if (duringARun)
                probe.insert(QStringLiteral("ZENTHORAL_PROBE_PRESSES"), QString::number(presses));
            ProbedProgram program(server.ProgramEnvironment(), probe);
            QVERIFY2(program.WaitForLine(duringARun ? QStringLiteral("PRESSED") : QStringLiteral("WINDOW "), 60'000),
                     qPrintable(program.Log().join(QStringLiteral(" / "))));
            if (duringARun && !program.WorkersRunning())
                continue;

            server.Kill();
            const ProbedRun run = program.Finish(60'000);

            QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
            QVERIFY2(!run.err.contains(QStringLiteral("Exception")), qPrintable(run.Describe()));
            QVERIFY2(run.log.filter(QStringLiteral("BOX ")).isEmpty(), qPrintable(run.Describe()));
            return;
        }
        QFAIL("no worker was still running after the most presses");
    }
};

QTEST_GUILESS_MAIN(TestDisplayLoss)

#include "tst_displayloss.moc"
