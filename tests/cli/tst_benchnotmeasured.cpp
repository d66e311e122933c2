// zenthoral-bench where a measurement cannot be taken: the startup probe missing from beside it, or there
// but not executable. That is the measurement's error, named as such: the run ends with exit code 1, the
// start-up's figures and the error read "not measured" with the cause, every sum stays right, and nothing
// says the program failed. The program and the bare window are copied beside it, as an install puts them.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool CopyProgram(const QString& from, const QString& to, QFile::Permissions permissions)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, permissions);
}

} // namespace

class TestBenchNotMeasured : public QObject {
    Q_OBJECT

private slots:
    void aProbeThatCannotStartIsTheMeasurements_data();
    void aProbeThatCannotStartIsTheMeasurements();
};

void TestBenchNotMeasured::aProbeThatCannotStartIsTheMeasurements_data()
{
    QTest::addColumn<bool>("probeCopied"); // but not executable
    QTest::addColumn<QString>("cause");
    QTest::newRow("the probe missing") << false << "zenthoral-startup-probe is not installed beside zenthoral-bench";
    QTest::newRow("the probe not executable") << true << "zenthoral-startup-probe is not installed beside zenthoral-bench";
}

void TestBenchNotMeasured::aProbeThatCannotStartIsTheMeasurements()
{
    QFETCH(bool, probeCopied);
    QFETCH(QString, cause);
    QTemporaryDir install;
    QVERIFY(install.isValid());
    const QString bin = install.filePath(QStringLiteral("cli"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(install.filePath(QStringLiteral("app"))));
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QVERIFY(CopyProgram(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), bin + QStringLiteral("/zenthoral-bench"), executable));
    QVERIFY(CopyProgram(QStringLiteral(BARE_WINDOW_PROGRAM), bin + QStringLiteral("/zenthoral-bare-window"), executable));
    QVERIFY(CopyProgram(QStringLiteral(ZENTHORAL_PROGRAM), install.filePath(QStringLiteral("app/zenthoral")), executable));
    if (probeCopied)
        QVERIFY(CopyProgram(QStringLiteral(STARTUP_PROBE_PROGRAM), bin + QStringLiteral("/zenthoral-startup-probe"),
                            QFile::ReadOwner | QFile::WriteOwner));

    const QString page = install.filePath(QStringLiteral("report.html"));
    QProcess bench;
    bench.start(bin + QStringLiteral("/zenthoral-bench"), {QStringLiteral("--sections=startup"), QStringLiteral("--repeats=1"),
                                                           QStringLiteral("--quiet"), QStringLiteral("--out=") + page});
    QVERIFY(bench.waitForFinished(600'000)); // a hang guard only
    const QString errors = QString::fromUtf8(bench.readAllStandardError());
    const QString table = QString::fromUtf8(bench.readAllStandardOutput());
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 1); // a measurement error, as any error of a measurement
    const QString said = QStringLiteral("not measured: Startup/FirstPaint: ") + cause;
    QVERIFY2(errors.contains(QStringLiteral("zenthoral-bench: ") + said), qPrintable(errors));

    // The table: the start-up's first paint not measured with its cause, the settled starts measured, the
    // error headed as the measurement's and the sums right.
    QVERIFY2(table.contains(QRegularExpression(QStringLiteral("exec to first paint, program, ms +not measured\\n"))),
             qPrintable(table));
    QVERIFY2(table.contains(QRegularExpression(QStringLiteral("zenthoral's end after SIGTERM, ms +\\d"))), qPrintable(table));
    QVERIFY2(table.contains(QStringLiteral("NOT MEASURED: errors of the measurement, not of the program\n  ") + said),
             qPrintable(table));
    QVERIFY2(table.contains(QStringLiteral("Every worker's sum was 1332384.")), qPrintable(table));
    QVERIFY2(!table.contains(QStringLiteral("ERRORS")) && !table.contains(QStringLiteral("FAILED")), qPrintable(table));

    // The page: the sums' finding met, the verdict not failed, and the cause beside it.
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY2(html.contains(QStringLiteral("<section class=\"verdict caution\"")), qPrintable(html.left(2000)));
    QVERIFY(html.contains(QStringLiteral("data-sums-right=\"yes\"")));
    QVERIFY2(html.contains(QStringLiteral("<tr><th scope=\"row\">Every worker's sum</th><td>right in every "
                                          "measurement taken</td>")),
             qPrintable(html.left(3000)));
    QVERIFY(html.contains(QStringLiteral("<td class=\"standing good\">\u2713 yes</td>")));
    QVERIFY(html.contains(QStringLiteral("Measured in part on ")));
    QVERIFY(html.contains(said.toHtmlEscaped()));
    for (const char* blame : {"FAILED", "did not work as it must", "class=\"failed-text\" id=\"errors\""})
        QVERIFY2(!html.contains(QLatin1String(blame)), blame);
}

QTEST_GUILESS_MAIN(TestBenchNotMeasured)

#include "tst_benchnotmeasured.moc"
