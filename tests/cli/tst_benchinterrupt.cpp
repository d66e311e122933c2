// zenthoral-bench interrupted: at each moment of a run, SIGINT and SIGTERM end it within a second of
// the signal, with the shell's exit code for that signal, no worker started after it, and no report.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

} // namespace

class TestBenchInterrupt : public QObject {
    Q_OBJECT

private slots:
    void signalEndsTheRun_data();
    void signalEndsTheRun();
};

void TestBenchInterrupt::signalEndsTheRun_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("sections");
    QTest::addColumn<int>("at"); // the worker thread before which the signal comes, counted from 1
    QTest::addColumn<int>("exitCode");

    // Each run starts with one press of its own (workers 1 to 4), before any measurement.
    struct Moment {
        const char* name;
        const char* sections;
        int at;
    };
    const Moment moments[] = {
        {"before the first measurement", "press", 1},
        {"during the press section", "press", 7},
        {"during the scaling section", "scaling", 9},
        {"during the lag section", "lag", 7},
        {"during the lag section's hundred workers", "lag", 30},
    };
    for (const auto& [signal, exitCode] : {std::pair{"INT", 130}, std::pair{"TERM", 143}})
        for (const Moment& moment : moments)
            QTest::newRow(qPrintable(QStringLiteral("SIG%1 %2").arg(signal, moment.name)))
                << signal << moment.sections << moment.at << exitCode;
}

void TestBenchInterrupt::signalEndsTheRun()
{
    QFETCH(QString, signal);
    QFETCH(QString, sections);
    QFETCH(int, at);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("report.json"));
    QProcess bench;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZENTHORAL_SIGNAL"), signal);
    environment.insert(QStringLiteral("ZENTHORAL_SIGNAL_AT"), QString::number(at));
    // ThreadSanitizer sleeps a second at exit while any thread is alive, as workers cut short still are
    // on few cores; the bound is the program's own, so under it that sleep is turned off.
    if (environment.contains(QStringLiteral("TSAN_OPTIONS")))
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
                           environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(" atexit_sleep_ms=0"));
    bench.setProcessEnvironment(environment);
    bench.start(QStringLiteral(SIGNALLED_BENCH_PROGRAM),
                {QStringLiteral("--sections=") + sections, QStringLiteral("--repeats=2"), QStringLiteral("--presses=1"),
                 QStringLiteral("--quiet"), QStringLiteral("--format=json"), QStringLiteral("--out=") + out});
    // A hang guard only; the bound that counts is measured from the signal.
    QVERIFY(bench.waitForFinished(300'000));
    const long long ended = MonotonicNanoseconds();

    const QString errors = QString::fromUtf8(bench.readAllStandardError());
    const QByteArray report = bench.readAllStandardOutput();
    QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit code %1, expected %2; standard error:\n%3")
                            .arg(bench.exitStatus() == QProcess::NormalExit ? bench.exitCode() : -1)
                            .arg(exitCode)
                            .arg(errors)));
    const QRegularExpressionMatch signalled = QRegularExpression(QStringLiteral("SIGNALLED (\\d+)")).match(errors);
    QVERIFY2(signalled.hasMatch(), qPrintable(errors));
    // The time from the signal to the process seen gone includes this test's own wait for it.
    const double endMs = double(ended - signalled.captured(1).toLongLong()) / 1e6;
    QVERIFY2(endMs <= 1000, qPrintable(QStringLiteral("ended %1 ms after the signal").arg(endMs)));
    QVERIFY2(!errors.contains(QStringLiteral("STARTED AFTER THE SIGNAL")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("zenthoral-bench: interrupted by SIG") + signal), qPrintable(errors));
    // No report, on standard output or in the file: what it held would be only part of the run.
    QVERIFY2(report.isEmpty(), report.constData());
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestBenchInterrupt)

#include "tst_benchinterrupt.moc"
