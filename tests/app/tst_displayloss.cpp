// A display that goes away under the real program, as the display server does first at many a log-off,
// ends the session: exit code 0, idle or during a run, with no error report. An unhandled error reported
// before it still ends the program with 1. Standard error that is a pipe nobody reads any more changes
// neither.

#include "LongerRuns.h"
#include "ProbedProgram.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <tuple>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

enum class StandardError { Read, GoneBeforeStart, GoneAfterFirstWarning };
enum class Ending { DisplayLost, WorkerErrorBoxAnswered, DisplayLostUnderTheErrorBox, SignalUnderTheErrorBox };

// A pipe for the program's standard error, from which the test reads until its reader goes.
class StandardErrorPipe {
public:
    StandardErrorPipe() { ok_ = ::pipe2(ends_, O_CLOEXEC) == 0; }
    ~StandardErrorPipe()
    {
        CloseReader();
        if (ends_[1] >= 0)
            ::close(ends_[1]);
    }
    StandardErrorPipe(const StandardErrorPipe&) = delete;
    StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

    bool Ok() const { return ok_; }
    int Writer() const { return ends_[1]; }
    void CloseWriter() { ::close(std::exchange(ends_[1], -1)); } // the program holds its own copy
    void CloseReader()
    {
        if (ends_[0] >= 0)
            ::close(std::exchange(ends_[0], -1));
    }
    // Reads until the end of the first line; false if none came within timeoutMs.
    bool ReadFirstLine(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (char c = 0; c != '\n';) {
            pollfd readable{ends_[0], POLLIN, 0};
            const int left = int(timeoutMs - waited.elapsed());
            if (left <= 0 || ::poll(&readable, 1, left) != 1 || ::read(ends_[0], &c, 1) != 1)
                return false;
        }
        return true;
    }

private:
    int ends_[2] = {-1, -1};
    bool ok_ = false;
};

} // namespace

Q_DECLARE_METATYPE(StandardError)
Q_DECLARE_METATYPE(Ending)

class TestDisplayLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!XServer::Available())
            QSKIP("Xvfb is missing (tools/install-deps --tests installs it)");
    }

    void lostDisplayEndsTheSession_data()
    {
        QTest::addColumn<bool>("duringARun");
        QTest::addColumn<QString>("hold"); // how the probe holds the UI thread once the window is shown
        QTest::newRow("idle") << false << QString();
        QTest::newRow("during a run") << true << QString();
        // The toolkit's Xlib side, not its event reading, first to see the connection fail: its error
        // handler words the loss otherwise, and ends the program itself unless the program does.
        QTest::newRow("idle, Xlib first to see it") << false << QStringLiteral("xlib");
    }

    void lostDisplayEndsTheSession()
    {
        QFETCH(bool, duringARun);
        QFETCH(QString, hold);
        // A run too short to still be under way when the display goes proves nothing: it is tried again longer.
        for (const int presses : LongerRuns(duringARun ? 16 : 0)) {
            XServer server;
            QVERIFY(!server.Display().isEmpty());
            QProcessEnvironment probe;
            if (duringARun)
                probe.insert(QStringLiteral("ZENTHORAL_PROBE_PRESSES"), QString::number(presses));
            if (!hold.isEmpty())
                probe.insert(QStringLiteral("ZENTHORAL_PROBE_HOLD"), hold);
            ProbedProgram program(server.ProgramEnvironment(), probe);
            const QString awaited = duringARun       ? QStringLiteral("PRESSED")
                                    : hold.isEmpty() ? QStringLiteral("WINDOW ")
                                                     : QStringLiteral("HOLDING");
            QVERIFY2(program.WaitForLine(awaited, 60'000), qPrintable(program.Log().join(QStringLiteral(" / "))));
            if (duringARun && !program.WorkersRunning())
                continue;

            server.Kill();
            const ProbedRun run = program.Finish(60'000);

            QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
            QVERIFY2(!run.err.contains(QStringLiteral("Exception")), qPrintable(run.Describe()));
            QVERIFY2(run.log.filter(QStringLiteral("BOX ")).isEmpty(), qPrintable(run.Describe()));
            // The side the row meant saw the loss first, in the toolkit's words for it.
            if (hold == QLatin1String("xlib"))
                QVERIFY2(run.err.contains(QStringLiteral("The X11 connection broke: I/O error (code 1)"))
                             && !run.err.contains(QStringLiteral("The X11 connection broke (error 1)")),
                         qPrintable(run.Describe()));
            return;
        }
        QFAIL("no worker was still running after the most presses");
    }

    void theExitCodeHolds_data()
    {
        QTest::addColumn<StandardError>("standardError");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("exitCode");
        const std::pair<const char*, StandardError> errs[] = {
            {"standard error read", StandardError::Read},
            {"standard error's reader gone before the start", StandardError::GoneBeforeStart},
            {"standard error's reader gone after the first warning", StandardError::GoneAfterFirstWarning},
        };
        const std::tuple<const char*, Ending, int> endings[] = {
            {"display lost", Ending::DisplayLost, 0},
            {"worker error, box answered", Ending::WorkerErrorBoxAnswered, 1},
            {"worker error, display lost under its box", Ending::DisplayLostUnderTheErrorBox, 1},
            {"worker error, SIGTERM under its box", Ending::SignalUnderTheErrorBox, 1},
        };
        for (const auto& [errName, err] : errs)
            for (const auto& [endName, end, code] : endings)
                QTest::addRow("%s, %s", errName, endName) << err << end << code;
    }

    void theExitCodeHolds()
    {
        QFETCH(StandardError, standardError);
        QFETCH(Ending, ending);
        QFETCH(int, exitCode);
        XServer server;
        QVERIFY(!server.Display().isEmpty());
        StandardErrorPipe pipe;
        QVERIFY(pipe.Ok());
        if (standardError == StandardError::GoneBeforeStart)
            pipe.CloseReader();
        QProcessEnvironment probe;
        if (ending != Ending::DisplayLost) {
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_WORKER_ERROR"), QStringLiteral("1"));
        }
        if (ending == Ending::DisplayLostUnderTheErrorBox || ending == Ending::SignalUnderTheErrorBox)
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_KEEP_BOXES"), QStringLiteral("1"));
        ProbedProgram program(server.ProgramEnvironment(), probe, {}, {},
                              standardError == StandardError::Read ? -1 : pipe.Writer());
        pipe.CloseWriter();
        if (standardError == StandardError::GoneAfterFirstWarning) {
            QVERIFY2(pipe.ReadFirstLine(60'000), "no warning came");
            pipe.CloseReader();
        }
        // The worker error's rows end by themselves once the box is answered.
        if (ending != Ending::WorkerErrorBoxAnswered) {
            const QString awaited = ending == Ending::DisplayLost ? QStringLiteral("WINDOW ")
                                                                  : QStringLiteral("BOX Application Error|");
            QVERIFY2(program.WaitForLine(awaited, 60'000), qPrintable(program.Log().join(QStringLiteral(" / "))));
            if (ending == Ending::SignalUnderTheErrorBox)
                QCOMPARE(::kill(pid_t(program.ProcessId()), SIGTERM), 0);
            else
                server.Kill();
        }
        const ProbedRun run = program.Finish(60'000);

        const QByteArray described = run.Describe().toLocal8Bit();
        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == exitCode, described);
        const bool errorReported = ending != Ending::DisplayLost;
        const QStringList boxes = run.log.filter(QStringLiteral("BOX Application Error|Exception std::bad_alloc"));
        QVERIFY2(boxes.isEmpty() != errorReported, described);
        if (standardError == StandardError::Read)
            QVERIFY2(run.err.contains(QStringLiteral("Exception")) == errorReported, described);
    }
};

QTEST_GUILESS_MAIN(TestDisplayLoss)

#include "tst_displayloss.moc"
