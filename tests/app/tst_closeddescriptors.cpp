// Started with some of its standard descriptors closed, as some launchers do, the real program still
// shows its window, runs, and reports a worker's error with exit code 1. Under X, where the display
// connection would otherwise become standard error and a warning be written into it.

#include "ProbedProgram.h"
#include "RunBound.h"
#include "SineIntervalCount.h"

#include "engine/BenchmarkSum.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

class TestClosedDescriptors : public QObject {
    Q_OBJECT

private:
    QProcess xServer;
    QProcessEnvironment programEnvironment;
    QString sumText;

private slots:
    void initTestCase()
    {
        sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        RunBoundMs(0); // the loop it is measured by runs now, alone
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is missing (tools/install-deps installs it)");
        // An X server of its own; it names its display on standard output.
        xServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(xServer.waitForStarted());
        QByteArray display;
        QTRY_VERIFY_WITH_TIMEOUT((display += xServer.readAllStandardOutput()).endsWith('\n'), 60'000);

        // Nothing of the caller's desktop; no runtime folder either, so that the toolkit warns about it.
        programEnvironment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : programEnvironment.keys())
            if (QRegularExpression(QStringLiteral("^(QT_|XDG_|DBUS_|WAYLAND_|SESSION_MANAGER|XAUTHORITY)")).match(name).hasMatch())
                programEnvironment.remove(name);
        programEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        programEnvironment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        programEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    }

    void cleanupTestCase()
    {
        xServer.kill();
        xServer.waitForFinished();
    }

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
            QVERIFY2(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)$")).match(results.first().mid(result.size())).hasMatch(),
                     qPrintable(run.Describe()));
        }
    }
};

QTEST_GUILESS_MAIN(TestClosedDescriptors)

#include "tst_closeddescriptors.moc"
