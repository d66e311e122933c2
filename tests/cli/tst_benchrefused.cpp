// zenthoral-bench where the system refuses worker threads: the measurement fails with the number
// refused and the limit that explains it, the run ends with exit code 1, and nothing hangs.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    void aFirstRepeatRefusedLeavesTheLaterOnesOut();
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
    bench.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), command, QStringLiteral(ZENTHORAL_BENCH_PROGRAM), QStringLiteral("--sections=scaling"),
                 QStringLiteral("--presses=64"), QStringLiteral("--repeats=1"), QStringLiteral("--quiet"),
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

// The first repeat of a measurement fails and the later ones would not: each repeat is in the report,
// the first with its reason, the later ones left out, and the run ends with exit code 1.
void TestBenchRefused::aFirstRepeatRefusedLeavesTheLaterOnesOut()
{
    QProcess bench;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Workers 1 to 4 are the run's own first press; 5 is the first of the measured ones.
    environment.insert(QStringLiteral("ZENTHORAL_REFUSE_AT"), QStringLiteral("5"));
    bench.setProcessEnvironment(environment);
    bench.start(QStringLiteral(REFUSING_BENCH_PROGRAM), {QStringLiteral("--sections=press"), QStringLiteral("--repeats=3"),
                                                         QStringLiteral("--quiet"), QStringLiteral("--format=json")});
    QVERIFY(bench.waitForFinished(600'000)); // a hang guard only
    const QByteArray errors = bench.readAllStandardError();
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 1);
    QJsonParseError parse{};
    const QJsonDocument report = QJsonDocument::fromJson(bench.readAllStandardOutput(), &parse);
    QVERIFY2(parse.error == QJsonParseError::NoError, qPrintable(parse.errorString()));
    QStringList messages;
    for (const QJsonValue& value : report.object().value(QStringLiteral("benchmarks")).toArray())
        if (value.toObject().value(QStringLiteral("run_type")).toString() == QLatin1String("iteration"))
            messages << value.toObject().value(QStringLiteral("error_message")).toString();
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages[0].contains(QLatin1String("1 of 4 workers were refused by the system")), qPrintable(messages[0]));
    for (const QString& later : messages.mid(1))
        QVERIFY2(later.contains(QLatin1String("the first repeat of this measurement failed")), qPrintable(later));
    QVERIFY2(errors.contains("Press: 1 of 4 workers were refused"), errors.constData());
}

QTEST_GUILESS_MAIN(TestBenchRefused)

#include "tst_benchrefused.moc"
