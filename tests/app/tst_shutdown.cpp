// The real program ends cleanly, with exit code 0, when the session's signals tell it to.

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestShutdown : public QObject {
    Q_OBJECT

private:
    // True once the process catches the signal, read from the kernel's own view of its handlers.
    static bool Catches(qint64 pid, int signal)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

private slots:
    void signalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsEndTheProgram()
    {
        QFETCH(int, signal);
        QProcess program;
        program.start(ZENTHORAL_BIN, {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), signal),
                                 60000); // a hang guard: start-up under a sanitizer on a slow machine takes seconds
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestShutdown)

#include "tst_shutdown.moc"
