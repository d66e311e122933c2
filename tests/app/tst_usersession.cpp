// The real program on X as a user's session runs it: with a session bus of the session's own, and with
// none named at all, where the toolkit's accessibility bridge makes libdbus start one itself. A close
// after a run and SIGTERM each end it with exit code 0, under the sanitizers as well.

#include "ProbedProgram.h"
#include "XServer.h"

#include <QTest>

#include <csignal>

namespace {

enum class Bus { None, OfTheSession };
enum class Ending { CloseAfterARun, Sigterm };

// A session bus of the test's own, as a desktop session starts one.
class SessionBus {
public:
    SessionBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(30'000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~SessionBus()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace

Q_DECLARE_METATYPE(Bus)
Q_DECLARE_METATYPE(Ending)

class TestUserSession : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data()
    {
        QTest::addColumn<Bus>("bus");
        QTest::addColumn<Ending>("ending");
        for (const auto& [busName, bus] :
             {std::pair{"no bus address", Bus::None}, std::pair{"a session bus", Bus::OfTheSession}})
            for (const auto& [endName, ending] :
                 {std::pair{"a close after a run", Ending::CloseAfterARun}, std::pair{"SIGTERM", Ending::Sigterm}})
                QTest::addRow("%s, %s", busName, endName) << bus << ending;
    }

    void endsCleanly()
    {
        QFETCH(Bus, bus);
        QFETCH(Ending, ending);
        XServer server;
        QVERIFY(!server.Display().isEmpty());
        QProcessEnvironment environment = server.ProgramEnvironment();
        std::unique_ptr<SessionBus> sessionBus;
        if (bus == Bus::None) {
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        } else {
            sessionBus = std::make_unique<SessionBus>();
            QVERIFY2(!sessionBus->Address().isEmpty(), "no session bus could be started");
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus->Address());
        }
        QProcessEnvironment probe;
        if (ending == Ending::CloseAfterARun)
            probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));
        ProbedProgram program(environment, probe);
        QVERIFY2(program.WaitForLine(QStringLiteral("WINDOW "), 60'000), qPrintable(program.Log().join(" / ")));
        if (ending == Ending::Sigterm)
            QCOMPARE(::kill(pid_t(program.ProcessId()), SIGTERM), 0);
        const ProbedRun run = program.Finish(120'000); // a hang guard only
        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        if (ending == Ending::CloseAfterARun)
            QVERIFY2(!run.log.filter(QStringLiteral("RESULT ")).isEmpty(), qPrintable(run.Describe()));
    }
};

QTEST_GUILESS_MAIN(TestUserSession)

#include "tst_usersession.moc"
