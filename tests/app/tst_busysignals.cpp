// However long the UI thread stays away from its event loop (a long paste, a stalled toolkit, a display
// that never answers), a log-off's signal ends the real program with exit code 0 within 1 s of the
// signal. So it does under descriptor limits too small for the toolkit, where the program either shows
// its window or reports why it cannot go on.

#include "ProbedProgram.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int SignalBoundMs = 1000;
constexpr int HangGuardMs = 60'000; // start-up on a slow machine under a sanitizer takes seconds

const std::pair<int, const char*> Signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

bool Installed(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// A tool run on the test's X server; true when it exits with 0.
bool RunsOnTheServer(const XServer& server, const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(server.ProgramEnvironment());
    process.start(tool, arguments);
    return process.waitForFinished(HangGuardMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Timed {
    ProbedRun run;
    qint64 ms = 0; // from the signal to the end seen
};

Timed SignalAndFinish(ProbedProgram& program, int signal)
{
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    if (program.ProcessId() > 0) // never 0, which would signal the whole process group
        ::kill(pid_t(program.ProcessId()), signal);
    Timed timed;
    timed.run = program.Finish(HangGuardMs);
    timed.ms = sinceSignal.elapsed();
    return timed;
}

QString Describe(const Timed& timed)
{
    return QStringLiteral("%1 ms after the signal; %2").arg(timed.ms).arg(timed.run.Describe());
}

} // namespace

class TestBusySignals : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XServer> xServer;

private slots:
    void initTestCase()
    {
        if (!XServer::Available())
            QSKIP("Xvfb is missing (tools/install-deps --tests installs it)");
        xServer = std::make_unique<XServer>();
        QVERIFY(!xServer->Display().isEmpty());
    }

    void cleanupTestCase() { xServer.reset(); }

    void heldUiThread_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("hold");
        for (const auto& [signal, name] : Signals) {
            QTest::addRow("%s, the UI thread blocked in a wait", name) << signal << "wait";
            QTest::addRow("%s, the UI thread computing", name) << signal << "spin";
        }
    }

    void heldUiThread()
    {
        QFETCH(int, signal);
        QFETCH(QString, hold);
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_HOLD"), hold);
        ProbedProgram program(xServer->ProgramEnvironment(), probe);
        if (!program.WaitForLine(QStringLiteral("HOLDING"), HangGuardMs))
            QFAIL(qPrintable(program.Finish(0).Describe())); // a message made only here: it ends the program
        const Timed timed = SignalAndFinish(program, signal);
        QVERIFY2(timed.run.finished && timed.run.status == QProcess::NormalExit && timed.run.exitCode == 0,
                 qPrintable(Describe(timed)));
        QVERIFY2(timed.ms < SignalBoundMs, qPrintable(Describe(timed)));
    }

    // A real paste: the clipboard is xclip's, on the program's X server, and Ctrl+V is pressed in the memo.
    void longPaste_data()
    {
        QTest::addColumn<bool>("waitForThePaste");
        QTest::newRow("SIGTERM once the paste is in") << true;
        QTest::newRow("SIGTERM as Ctrl+V is pressed") << false;
    }

    void longPaste()
    {
        QFETCH(bool, waitForThePaste);
        if (!Installed("xclip"))
            QSKIP("xclip is missing (tools/install-deps --tests installs it)");
        QTemporaryFile text;
        QVERIFY(text.open());
        const qint64 size = qint64(4) * 1024 * 1024;
        QVERIFY(text.write(QByteArray(size, 'x')) == size && text.flush());
        QProcess clipboard;
        clipboard.setProcessEnvironment(xServer->ProgramEnvironment());
        clipboard.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                  QStringLiteral("clipboard"), QStringLiteral("-i"), text.fileName()});
        QVERIFY(clipboard.waitForStarted());
        const QStringList offered = {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                     QStringLiteral("-t"), QStringLiteral("TARGETS")};
        QTRY_VERIFY_WITH_TIMEOUT(RunsOnTheServer(*xServer, QStringLiteral("xclip"), offered), HangGuardMs);

        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_PASTE"), QStringLiteral("1"));
        ProbedProgram program(xServer->ProgramEnvironment(), probe);
        const QString awaited = waitForThePaste ? QStringLiteral("PASTED ") : QStringLiteral("PASTING");
        if (!program.WaitForLine(awaited, HangGuardMs))
            QFAIL(qPrintable(program.Finish(0).Describe()));
        const Timed timed = SignalAndFinish(program, SIGTERM);
        clipboard.kill();
        clipboard.waitForFinished();

        QVERIFY2(timed.run.finished && timed.run.status == QProcess::NormalExit && timed.run.exitCode == 0,
                 qPrintable(Describe(timed)));
        QVERIFY2(timed.ms < SignalBoundMs, qPrintable(Describe(timed)));
        if (waitForThePaste) {
            // The memo held "Memo1" and a line break; the paste brought clipboard text after them.
            const QStringList pasted = timed.run.log.filter(QStringLiteral("PASTED "));
            QVERIFY2(pasted.size() == 1, qPrintable(Describe(timed)));
            const qint64 held = pasted.first().section(QLatin1Char(' '), 1).toLongLong();
            QVERIFY2(held > 6 && held <= 6 + size, qPrintable(Describe(timed)));
        }
    }

    void fewDescriptors_data()
    {
        QTest::addColumn<int>("limit");
        for (int limit = 9; limit <= 16; ++limit)
            QTest::addRow("ulimit -n %d", limit) << limit;
    }

    // Without the probe, whose log would take a descriptor the limit does not allow.
    void fewDescriptors()
    {
        QFETCH(int, limit);
#ifdef SANITIZED_BUILD
        QSKIP("the sanitizers' own checks need descriptors: with none left they report the program's memory unreadable");
#endif
        if (!Installed("xdotool"))
            QSKIP("xdotool is missing (tools/install-deps --tests installs it)");
        QProcess program;
        program.setProcessEnvironment(xServer->ProgramEnvironment());
        program.setChildProcessModifier([limit] {
            const rlimit descriptors{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_NOFILE, &descriptors);
        });
        program.start(QStringLiteral(ZENTHORAL_BIN), {});
        QVERIFY(program.waitForStarted());
        const QStringList window = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Zenthoral$")};
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning
                                     || RunsOnTheServer(*xServer, QStringLiteral("xdotool"), window),
                                 HangGuardMs);
        // Shown or not, the program may find later that it cannot go on, and report it; a report under
        // way when the signal comes ends it with 1 too.
        const auto reported = [&](const QString& err) {
            return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 1
                   && err.contains(QStringLiteral("Exception EPlatformError in module zenthoral at 0x"));
        };
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        if (program.state() != QProcess::NotRunning && program.processId() > 0)
            ::kill(pid_t(program.processId()), SIGTERM);
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(HangGuardMs);
        const qint64 ms = sinceSignal.elapsed();
        if (!ended)
            program.kill();
        const QString err = QString::fromUtf8(program.readAllStandardError());
        const QString described = QStringLiteral("%1 ms after the signal, exit code %2; standard error: %3")
                                      .arg(ms)
                                      .arg(program.exitCode())
                                      .arg(err.right(2000));
        QVERIFY2(ended && ((program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0) || reported(err)),
                 qPrintable(described));
        QVERIFY2(ms < SignalBoundMs, qPrintable(described));
    }
};

QTEST_GUILESS_MAIN(TestBusySignals)

#include "tst_busysignals.moc"
