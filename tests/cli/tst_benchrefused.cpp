// zenthoral-bench where the system refuses worker threads: the measurement fails with the number
// refused and the limit that explains it, the run ends with exit code 1, and nothing hangs.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

// A pids control group of its own with the given limit, where this machine lets the test make one;
// empty otherwise. The unified hierarchy and the older one for each controller are both in use.
QString MakeThreadLimitedGroup(int limit)
{
    const QString name = QStringLiteral("zenthoral-test-%1").arg(getpid());
    for (const QString& root : {QStringLiteral("/sys/fs/cgroup/pids"), QStringLiteral("/sys/fs/cgroup")}) {
        if (!QFile::exists(root + QStringLiteral("/cgroup.procs")) || !QDir(root).mkpath(name))
            continue;
        QFile max(root + QLatin1Char('/') + name + QStringLiteral("/pids.max"));
        if (max.open(QIODevice::WriteOnly) && max.write(QByteArray::number(limit)) > 0 && max.flush())
            return root + QLatin1Char('/') + name;
        QDir(root).rmdir(name);
    }
    return {};
}

} // namespace

class TestBenchRefused : public QObject {
    Q_OBJECT

private slots:
    void refusedWorkersFailTheRun_data();
    void refusedWorkersFailTheRun();
};

void TestBenchRefused::refusedWorkersFailTheRun_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("named");
    // 256 workers at once, each with its stack reserved: far beyond either limit.
    QTest::newRow("address-space limit") << QStringLiteral("memory") << QStringLiteral("address-space limit");
    QTest::newRow("thread limit of a control group") << QStringLiteral("pids") << QStringLiteral("control group's limit");
}

void TestBenchRefused::refusedWorkersFailTheRun()
{
    QFETCH(QString, limit);
    QFETCH(QString, named);

    QString group;
    QString command = QStringLiteral("exec \"$0\" \"$@\"");
    if (limit == QLatin1String("memory")) {
        command.prepend(QStringLiteral("ulimit -v 600000 && "));
    } else {
        group = MakeThreadLimitedGroup(40);
        if (group.isEmpty())
            QSKIP("this machine lets the test make no pids control group");
        command.prepend(QStringLiteral("echo $$ > %1/cgroup.procs && ").arg(group));
    }
    QProcess bench;
    bench.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral(ZENTHORAL_BENCH_PROGRAM),
                                           QStringLiteral("--sections=scaling"), QStringLiteral("--presses=64"),
                                           QStringLiteral("--repeats=1"), QStringLiteral("--quiet"),
                                           QStringLiteral("--format=json")});
    // A hang guard only: the run is a few hundred workers' loops.
    const bool finished = bench.waitForFinished(600'000);
    if (!group.isEmpty()) {
        QDir().rmdir(group); // empty once the program is gone
    }
    QVERIFY(finished);
    const QString errors = QString::fromUtf8(bench.readAllStandardError());
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 1);
    const QRegularExpression refused(QStringLiteral("zenthoral-bench: Scaling/Presses:64: (\\d+) of (\\d+) workers "
                                                    "were refused by the system \\([^)]*%1")
                                         .arg(QRegularExpression::escape(named)));
    const QRegularExpressionMatch match = refused.match(errors);
    QVERIFY2(match.hasMatch(), qPrintable(errors));
    QVERIFY(match.captured(1).toInt() > 0);
    QCOMPARE(match.captured(2).toInt(), 256);
}

QTEST_GUILESS_MAIN(TestBenchRefused)

#include "tst_benchrefused.moc"
