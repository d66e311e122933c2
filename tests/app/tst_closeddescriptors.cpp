// Started with some of its standard descriptors closed, as some launchers do, the real program still
// shows its window, runs, and reports a worker's error with exit code 1. Under X, where the display
// connection would otherwise become standard error and a warning be written into it.

#include "ProbedProgram.h"
#include "RunBound.h"
#include "SineIntervalCount.h"
#include "XServer.h"

#include "engine/BenchmarkSum.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

class TestClosedDescriptors : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XServer> xServer;
    QProcessEnvironment programEnvironment;
    QString sumText;

private slots:
    void initTestCase()
    {
        sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        RunBoundMs(0); // the loop it is measured by runs now, alone
        if (!XServer::Available())
            QSKIP("Xvfb is missing (tools/install-deps --tests installs it)");
        xServer = std::make_unique<XServer>();
        QVERIFY(!xServer->Display().isEmpty());
        // No runtime folder either, so that the toolkit warns about it.
        programEnvironment = xServer->ProgramEnvironment();
    }

    void cleanupTestCase() { xServer.reset(); }

    void closedDescriptors_data()
    {
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<bool>("workerError");
        const std::pair<const char*, QList<int>> sets[] = {{"2", {2}}, {"1 and 2", {1, 2}}, {"0, 1 and 2", {0, 1, 2}}};
        for (const auto& [name, closed] : sets) {
            QTest::addRow("%s closed: a run", name) << closed << false;
            QTest::addRow("%s closed: a worker's error", name) << closed << true;
        }
    }

    void closedDescriptors()
    {
        QFETCH(QList<int>, closed);
        QFETCH(bool, workerError);
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));
        if (workerError)
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_WORKER_ERROR"), QStringLiteral("1"));

        const ProbedRun run = RunProbed(programEnvironment, probe, closed, RunBoundMs(4));

        QVERIFY2(run.finished && run.status == QProcess::NormalExit, qPrintable(run.Describe()));
        if (workerError) {
            QCOMPARE(run.exitCode, 1);
            // The box's text holds the report's two lines, so it spans two lines of the log.
            const QRegularExpression box(QStringLiteral("BOX Application Error\\|Exception std::bad_alloc in module zenthoral "
                                                        "at 0x[0-9a-f]+\\.\\nstd::bad_alloc\\.\\|modal=2"));
            QVERIFY2(run.log.join(QLatin1Char('\n')).contains(box), qPrintable(run.Describe()));
        } else {
            QCOMPARE(run.exitCode, 0);
            const QString result = QStringLiteral("RESULT %1 %1 %1 %1 ").arg(sumText);
            const QStringList results = run.log.filter(QStringLiteral("RESULT "));
            QVERIFY2(results.size() == 1 && results.first().startsWith(result), qPrintable(run.Describe()));
            QVERIFY2(
                QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)$")).match(results.first().mid(result.size())).hasMatch(),
                qPrintable(run.Describe()));
        }
    }
};

QTEST_GUILESS_MAIN(TestClosedDescriptors)

#include "tst_closeddescriptors.moc"
