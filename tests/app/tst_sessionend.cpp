// The session's end as a desktop's session manager brings it on X11 (GNOME's, KDE's and Xfce's speak
// XSMP, also to programs on their Wayland sessions' X servers). The real program agrees when asked
// whether it may end, keeps running when the log-off is cancelled or the save was only a checkpoint, and
// ends with exit code 0 within a second of being told to die or of losing its session manager, idle or
// during a run, without its window being closed first and without an error report.

#include "LongerRuns.h"
#include "ProbedProgram.h"
#include "SessionManager.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <X11/SM/SMlib.h>

#include <array>
#include <csignal>
#include <memory>

namespace {

constexpr int EndBoundMs = 1000;
constexpr int StartBoundMs = 60'000; // a hang guard only

// The end is timed here, and a sanitizer's runtime has work of its own at an exit that finds threads
// running, which is no time of the program's: ThreadSanitizer waits a second, and the leak check stops
// and searches every thread, over a second on a loaded machine. Leaks at the end are looked for by the
// shutdown tests.
void WithoutTheSanitizersExitWork(QProcessEnvironment& environment)
{
    environment.insert(QStringLiteral("TSAN_OPTIONS"),
                       environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(" atexit_sleep_ms=0"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
}

// The real program on an X server of its own, in a session of the test's own.
class Session {
public:
    // presses: 0 for an idle program; else StartButton is pressed that many times once the window shows.
    explicit Session(int presses)
    {
        QProcessEnvironment environment = server_.ProgramEnvironment();
        environment.insert(QStringLiteral("SESSION_MANAGER"), manager_.Address());
        // No authority of the caller's: the test's manager lets local clients in without one.
        environment.insert(QStringLiteral("ICEAUTHORITY"), folder_.filePath(QStringLiteral("iceauthority")));
        WithoutTheSanitizersExitWork(environment);
        QProcessEnvironment probe;
        if (presses > 0)
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_PRESSES"), QString::number(presses));
        if (!server_.Display().isEmpty() && !manager_.Address().isEmpty())
            program_ = std::make_unique<ProbedProgram>(environment, probe);
        presses_ = presses;
    }

    // Until the program has joined the session and shown its window (and pressed, when asked to).
    [[nodiscard]] bool Start(QString& why)
    {
        if (!program_) {
            why = QStringLiteral("no X server or no session manager came up");
            return false;
        }
        if (!manager_.AwaitClient(StartBoundMs)) {
            why = QStringLiteral("the program never joined the session: ") + Describe();
            return false;
        }
        if (!program_->WaitForLine(presses_ ? QStringLiteral("PRESSED") : QStringLiteral("WINDOW "), StartBoundMs)) {
            why = QStringLiteral("no window: ") + Describe();
            return false;
        }
        return true;
    }

    bool WorkersRunning() const { return program_->WorkersRunning(); }
    bool Running() { return program_->Running(); }
    QString Describe() const { return program_->Log().join(QStringLiteral(" / ")); }
    SessionManager& Manager() { return manager_; }

    // Waits for the end the last message should bring; the time it took lands in elapsedMs.
    ProbedRun AwaitEnd(const QElapsedTimer& since, qint64& elapsedMs)
    {
        ProbedRun run = program_->Finish(EndBoundMs);
        elapsedMs = since.elapsed();
        return run;
    }

private:
    XServer server_;
    SessionManager manager_;
    QTemporaryDir folder_;
    std::unique_ptr<ProbedProgram> program_;
    int presses_ = 0;
};

// The real program as the one program of a new session of Debian's own session manager, xsm.
class XsmSession {
public:
    static bool Available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("xsm")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("iceauth")).isEmpty();
    }

    // presses as for Session. A script starts the program and notes its process and its exit code.
    explicit XsmSession(int presses)
    {
        log_ = folder_.filePath(QStringLiteral("probe.log"));
        const QString start = folder_.filePath(QStringLiteral("start-zenthoral"));
        QFile script(start);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "LD_PRELOAD='%1' ZENTHORAL_PROBE_LOG='%2' ZENTHORAL_PROBE_PRESSES=%3 '%4' &\n"
                                    "echo \"PID $!\" >> '%2'\n"
                                    "wait $!\n"
                                    "echo \"EXIT $?\" >> '%2'\n")
                         .arg(QStringLiteral(PROGRAM_PROBE), log_, QString::number(presses), QStringLiteral(ZENTHORAL_BIN))
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        script.close();
        QFile startup(folder_.filePath(QStringLiteral(".xsmstartup"))); // the programs of a new session
        if (!startup.open(QIODevice::WriteOnly))
            return;
        startup.write(start.toUtf8() + '\n');
        startup.close();

        QProcessEnvironment environment = server_.ProgramEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.path()); // its sessions and its authority file
        environment.remove(QStringLiteral("ICEAUTHORITY"));
        environment.remove(QStringLiteral("SM_SAVE_DIR"));
        WithoutTheSanitizersExitWork(environment);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        manager_.setProcessEnvironment(environment);
        manager_.setProcessChannelMode(QProcess::MergedChannels);
        if (!server_.Display().isEmpty())
            // Line by line, so that what it tells of comes as it happens.
            manager_.start(QStringLiteral("stdbuf"),
                           {QStringLiteral("-oL"), QStringLiteral("xsm"), QStringLiteral("-verbose")});
    }

    ~XsmSession()
    {
        if (const qint64 pid = Pid(); pid > 0 && !Log().filter(QStringLiteral("EXIT ")).size())
            ::kill(pid, SIGKILL);
        manager_.kill();
        manager_.waitForFinished();
    }

    QStringList Log() const
    {
        QFile log(log_);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                             : QStringList();
    }
    qint64 Pid() const
    {
        const QStringList started = Log().filter(QStringLiteral("PID "));
        return started.isEmpty() ? 0 : started.first().mid(4).toLongLong();
    }
    bool AwaitLine(const QString& prefix, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return !Log().filter(QRegularExpression(QLatin1Char('^') + prefix)).isEmpty(); },
                               timeoutMs);
    }
    // Answers to saves, as the manager tells of them.
    int SavesDone()
    {
        said_ += QString::fromLocal8Bit(manager_.readAll());
        return said_.count(QStringLiteral("received SAVE YOURSELF DONE [Success = True]"));
    }
    // SIGTERM: a shutdown (fast, no interaction); SIGUSR1: a checkpoint.
    void Signal(int signal) { ::kill(manager_.processId(), signal); }
    QString Describe()
    {
        SavesDone();
        return Log().join(QStringLiteral(" / ")) + QStringLiteral("; xsm: ") + said_.right(1500);
    }

private:
    XServer server_;
    QTemporaryDir folder_;
    QString log_;
    QProcess manager_;
    QString said_;
};

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT

private:
    enum class Ending { LogOff, FastLogOff, UnaskedDie, ManagerGone };

    static void AddRows(const char* (*name)(int), int count)
    {
        for (int row = 0; row < count; ++row) {
            QTest::addRow("%s, idle", name(row)) << row << false;
            QTest::addRow("%s, during a run", name(row)) << row << true;
        }
    }

private slots:
    void initTestCase()
    {
        if (!XServer::Available())
            QSKIP("Xvfb is missing (tools/install-deps --tests installs it)");
    }

    void theSessionsEndEndsTheProgram_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("duringARun");
        AddRows(
            [](int row) {
                return std::array{"asked at a log-off, then told to die", "a fast log-off with no interaction",
                                  "told to die unasked", "the session manager gone"}[row];
            },
            4);
    }

    void theSessionsEndEndsTheProgram()
    {
        QFETCH(int, ending);
        QFETCH(bool, duringARun);
        // A run too short to still be under way when the end comes proves nothing: it is tried again longer.
        for (const int presses : LongerRuns(duringARun ? 16 : 0)) {
            Session session(presses);
            QString why;
            QVERIFY2(session.Start(why), qPrintable(why));
            SessionManager& manager = session.Manager();

            if (ending == int(Ending::LogOff) || ending == int(Ending::FastLogOff)) {
                const bool fast = ending == int(Ending::FastLogOff);
                manager.SaveYourself(fast ? SmSaveGlobal : SmSaveBoth, true, fast ? SmInteractStyleNone : SmInteractStyleAny,
                                     fast);
                const std::optional<bool> agreed = manager.AwaitSaveYourselfDone(StartBoundMs);
                QVERIFY2(agreed.has_value(), qPrintable(QStringLiteral("no answer to the log-off: ") + session.Describe()));
                QVERIFY2(*agreed && !manager.CancelAsked(), "the program refused the log-off");
                QVERIFY2(session.Running(), "the program ended before it was told to");
            }
            if (duringARun && !session.WorkersRunning())
                continue;

            QElapsedTimer since;
            since.start();
            if (ending == int(Ending::ManagerGone))
                manager.Vanish();
            else
                manager.Die();
            qint64 elapsedMs = 0;
            const ProbedRun run = session.AwaitEnd(since, elapsedMs);

            QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0,
                     qPrintable(QStringLiteral("%1 ms: ").arg(elapsedMs) + run.Describe()));
            QVERIFY2(elapsedMs <= EndBoundMs, qPrintable(QString::number(elapsedMs)));
            qInfo("ended %lld ms after, with %d presses", elapsedMs, presses);
            QVERIFY2(!run.log.contains(QStringLiteral("CLOSE")), "the window was closed first");
            QVERIFY2(run.log.filter(QStringLiteral("BOX ")).isEmpty() && !run.err.contains(QStringLiteral("Exception")),
                     qPrintable(run.Describe()));
            return;
        }
        QFAIL("no worker was still running after the most presses");
    }

    void aSaveThatEndsNothingLeavesTheProgramRunning_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("duringARun");
        AddRows([](int row) { return std::array{"a checkpoint", "a cancelled log-off"}[row]; }, 2);
    }

    void aSaveThatEndsNothingLeavesTheProgramRunning()
    {
        QFETCH(int, save);
        QFETCH(bool, duringARun);
        const bool cancelled = save == 1;
        Session session(duringARun ? 16 : 0);
        QString why;
        QVERIFY2(session.Start(why), qPrintable(why));
        SessionManager& manager = session.Manager();

        manager.SaveYourself(SmSaveBoth, cancelled, SmInteractStyleAny, false);
        QCOMPARE(manager.AwaitSaveYourselfDone(StartBoundMs), std::optional<bool>(true));
        if (cancelled)
            manager.ShutdownCancelled();
        else
            manager.SaveComplete();
        // The program still answers the session: a second save is answered as the first.
        manager.SaveYourself(SmSaveLocal, false, SmInteractStyleNone, false);
        QCOMPARE(manager.AwaitSaveYourselfDone(StartBoundMs), std::optional<bool>(true));
        manager.SaveComplete();
        QVERIFY2(manager.Serve(200) && session.Running(), qPrintable(session.Describe()));
        QVERIFY2(!session.Describe().contains(QStringLiteral("CLOSE")), "the window was closed");

        QElapsedTimer since;
        since.start();
        manager.Die();
        qint64 elapsedMs = 0;
        const ProbedRun run = session.AwaitEnd(since, elapsedMs);
        QVERIFY2(run.finished && run.exitCode == 0 && elapsedMs <= EndBoundMs,
                 qPrintable(QStringLiteral("%1 ms: ").arg(elapsedMs) + run.Describe()));
    }
    void xsmsShutdownEndsTheProgram_data()
    {
        QTest::addColumn<bool>("duringARun");
        QTest::newRow("idle") << false;
        QTest::newRow("during a run") << true;
    }

    void xsmsShutdownEndsTheProgram()
    {
        if (!XsmSession::Available())
            QSKIP("xsm or iceauth is missing (tools/install-deps --tests installs x11-session-utils and x11-xserver-utils)");
        QFETCH(bool, duringARun);
        for (const int presses : LongerRuns(duringARun ? 16 : 0)) {
            XsmSession session(presses);
            QVERIFY2(session.AwaitLine(QStringLiteral("PRESSED"), StartBoundMs), qPrintable(session.Describe()));
            if (duringARun && !WorkersRunning(session.Pid(), session.Log()))
                continue;
            QElapsedTimer since;
            since.start();
            session.Signal(SIGTERM);
            QVERIFY2(session.AwaitLine(QStringLiteral("EXIT "), EndBoundMs), qPrintable(session.Describe()));
            const qint64 elapsedMs = since.elapsed();
            const QStringList log = session.Log();
            QVERIFY2(log.contains(QStringLiteral("EXIT 0")) && !log.contains(QStringLiteral("CLOSE")),
                     qPrintable(session.Describe()));
            qInfo("ended %lld ms after xsm was told to shut down, with %d presses", elapsedMs, presses);
            return;
        }
        QFAIL("no worker was still running after the most presses");
    }

    void xsmsCheckpointLeavesTheProgramRunning()
    {
        if (!XsmSession::Available())
            QSKIP("xsm or iceauth is missing (tools/install-deps --tests installs x11-session-utils and x11-xserver-utils)");
        XsmSession session(0);
        QVERIFY2(session.AwaitLine(QStringLiteral("PRESSED"), StartBoundMs), qPrintable(session.Describe()));
        QVERIFY2(QTest::qWaitFor([&] { return session.SavesDone() > 0; }, StartBoundMs), qPrintable(session.Describe()));
        const int saves = session.SavesDone();
        session.Signal(SIGUSR1);
        QVERIFY2(QTest::qWaitFor([&] { return session.SavesDone() > saves; }, StartBoundMs), qPrintable(session.Describe()));
        const QStringList log = session.Log();
        QVERIFY2(log.filter(QStringLiteral("EXIT ")).isEmpty() && !log.contains(QStringLiteral("CLOSE")),
                 qPrintable(session.Describe()));

        session.Signal(SIGTERM);
        QVERIFY2(session.AwaitLine(QStringLiteral("EXIT "), EndBoundMs) && session.Log().contains(QStringLiteral("EXIT 0")),
                 qPrintable(session.Describe()));
    }
};

QTEST_GUILESS_MAIN(TestSessionEnd)

#include "tst_sessionend.moc"
