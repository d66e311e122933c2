// Where zenthoral-bench's reports go, run as a separate process: the same figures under locales with a
// decimal comma, every failed write said and ended with 1, a file that cannot be written refused before
// the run, and the progress bar in a real terminal.

#include "BenchProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

const QStringList ShortRun{QStringLiteral("--sections=press"), QStringLiteral("--repeats=1"), QStringLiteral("-q")};

} // namespace

class TestBenchOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void figuresHaveAFullStopInEveryLocale_data();
    void figuresHaveAFullStopInEveryLocale();
    void failedWritesAreSaid_data();
    void failedWritesAreSaid();
    void progressBarKeepsToItsLine_data();
    void progressBarKeepsToItsLine();

private:
    QTemporaryDir dir_;
    QString locales_; // where the test's own locales are, empty when they could not be made
    QString localeProblem_;
};

void TestBenchOutputs::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The locales are made for the test, in a folder of its own, so that it needs none installed.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty()) {
        localeProblem_ = QStringLiteral("localedef is not installed (libc-bin)");
        return;
    }
    const QString folder = dir_.filePath(QStringLiteral("locales"));
    QVERIFY(QDir().mkpath(folder));
    for (const char* locale : {"de_DE", "fr_FR"}) {
        const Outcome made = Run(localedef,
            {QStringLiteral("-i"), QString::fromLatin1(locale), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                folder + QLatin1Char('/') + QLatin1String(locale) + ".UTF-8"});
        if (made.exitCode != 0) {
            localeProblem_ = QStringLiteral("localedef could not make %1.UTF-8 (its sources come with the "
                                            "locales package): %2")
                                 .arg(QLatin1String(locale), QString::fromLocal8Bit(made.err));
            return;
        }
    }
    locales_ = folder;
}

void TestBenchOutputs::figuresHaveAFullStopInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        for (const char* format : {"table", "json", "csv"})
            QTest::addRow("%s, %s", locale, format) << QString::fromLatin1(locale) << QString::fromLatin1(format);
}

void TestBenchOutputs::figuresHaveAFullStopInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    if (locales_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("NOT TESTED, no locale with a decimal comma: ") + localeProblem_));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), locales_);
    environment.insert(QStringLiteral("LC_ALL"), locale);
    // Without a decimal comma in the locale the rows would prove nothing.
    const Outcome mark = Run(QStringLiteral("locale"), {QStringLiteral("decimal_point")}, environment);
    QCOMPARE(QString::fromUtf8(mark.out).trimmed(), QStringLiteral(","));

    const Outcome run = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM),
        {QStringLiteral("--sections=press,lag"), QStringLiteral("--repeats=2"), QStringLiteral("-q"),
            QStringLiteral("--format=") + format},
        environment);
    QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(run.exitCode)
                                              .arg(QString::fromUtf8(run.err))));
    const QString text = QString::fromUtf8(run.out);
    static const QRegularExpression decimalComma(QStringLiteral("[0-9],[0-9]"));
    static const QRegularExpression decimalPoint(QStringLiteral("[0-9]\\.[0-9]"));
    QVERIFY2(text.contains(decimalPoint), qPrintable(text));
    if (format == QLatin1String("table")) {
        QVERIFY2(!text.contains(decimalComma), qPrintable(text));
    } else if (format == QLatin1String("json")) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.object().value(QStringLiteral("benchmarks")).toArray().size() > 0);
    } else {
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 1);
        const qsizetype fields = lines.first().count(QLatin1Char(','));
        for (const QString& line : lines)
            QVERIFY2(line.count(QLatin1Char(',')) == fields, qPrintable(line));
    }
}

void TestBenchOutputs::failedWritesAreSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // all that standard error holds, {dir} the test's folder

    const QString full = QStringLiteral("zenthoral-bench: cannot write /dev/full: No space left on device\n");
    for (const char* format : {"json", "csv", "table"})
        QTest::addRow("--out on /dev/full, %s", format)
            << QStringList{"--out=/dev/full", QStringLiteral("--out-format=") + QLatin1String(format)} << "" << 1
            << full;
    const QString fullOut = QStringLiteral("zenthoral-bench: cannot write standard output: No space left on device\n");
    for (const char* format : {"json", "csv", "table"})
        QTest::addRow("standard output on /dev/full, %s", format)
            << QStringList{QStringLiteral("--format=") + QLatin1String(format)} << ">/dev/full" << 1 << fullOut;
    QTest::newRow("--help on /dev/full") << QStringList{"--help"} << ">/dev/full" << 1 << fullOut;
    QTest::newRow("standard output closed")
        << QStringList{} << ">&-" << 1 << "zenthoral-bench: cannot write standard output: Bad file descriptor\n";
    // Found before the run: the JSON on standard output would begin with its context before the first
    // measurement.
    QTest::newRow("--out a folder") << QStringList{"--out={dir}", "--format=json"} << "" << 2
                                    << "zenthoral-bench: cannot write {dir}: Is a directory\n";
    QTest::newRow("--out in a missing folder")
        << QStringList{"--out={dir}/missing/report.json", "--format=json"} << "" << 2
        << "zenthoral-bench: cannot write {dir}/missing/report.json: No such file or directory\n";
    QTest::newRow("--out a read-only file") << QStringList{"--out={dir}/read-only.json",
        "--format=json"} << "" << 2 << "zenthoral-bench: cannot write {dir}/read-only.json: Permission denied\n";
}

void TestBenchOutputs::failedWritesAreSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, redirection);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList prefix;
    if (QTest::currentDataTag() == QLatin1String("--out a read-only file")) {
        QFile readOnly(folder.filePath(QStringLiteral("read-only.json")));
        QVERIFY(readOnly.open(QIODevice::WriteOnly));
        readOnly.close();
        QVERIFY(readOnly.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Root writes a read-only file all the same; a user who owns nothing here does not.
        if (geteuid() == 0) {
            QVERIFY(QFile::setPermissions(folder.path(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            prefix = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
    }
    arguments.replaceInStrings(QStringLiteral("{dir}"), folder.path());
    message.replace(QStringLiteral("{dir}"), folder.path());
    const Outcome run = RunBenchRedirected(ShortRun + arguments, redirection, prefix);
    QCOMPARE(QString::fromLocal8Bit(run.err), message);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 2)
        QCOMPARE(run.out, QByteArray());
}

void TestBenchOutputs::progressBarKeepsToItsLine_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("resizedTo"); // 0: no resize
    QTest::newRow("40 columns") << 40 << 0;
    QTest::newRow("200 columns") << 200 << 0;
    QTest::newRow("200 columns, narrowed to 40") << 200 << 40;
    QTest::newRow("40 columns, widened to 200") << 40 << 200;
}

// In tmux, a real terminal: the program's whole output, and the screen it leaves.
void TestBenchOutputs::progressBarKeepsToItsLine()
{
    QFETCH(int, columns);
    QFETCH(int, resizedTo);
    const QString tmuxProgram = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (tmuxProgram.isEmpty())
        QSKIP("NOT TESTED: tmux is not installed (tools/install-deps --tests installs it)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString go = folder.filePath(QStringLiteral("go"));
    const QString log = folder.filePath(QStringLiteral("terminal.log"));
    const QString socket = folder.filePath(QStringLiteral("tmux"));
    const auto tmux = [&](const QStringList& arguments) {
        return Run(tmuxProgram,
            QStringList{QStringLiteral("-S"), socket, QStringLiteral("-f"), QStringLiteral("/dev/null")} + arguments);
    };
    // The program waits for the terminal's recording to begin, and the pane stays after it ends; the pane
    // is tall enough for the whole report at 40 columns.
    const QString command = QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; '%2' --sections=press,scaling "
                                           "--presses=1,2 --repeats=3; echo \"exit code $?\"; sleep 3600")
                                .arg(go, QStringLiteral(ZENTHORAL_BENCH_PROGRAM));
    QCOMPARE(
        tmux({"new-session", "-d", "-s", "bench", "-x", QString::number(columns), "-y", "400", command}).exitCode, 0);
    const auto end = qScopeGuard([&] { tmux({QStringLiteral("kill-server")}); });
    QCOMPARE(tmux({"pipe-pane", "-o", "-t", "bench", QStringLiteral("cat >> '%1'").arg(log)}).exitCode, 0);
    QFile(go).open(QIODevice::WriteOnly);

    const auto recorded = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (resizedTo) {
        while (!recorded().contains("%"))
            QThread::msleep(20);
        QCOMPARE(tmux({"resize-window", "-t", "bench", "-x", QString::number(resizedTo)}).exitCode, 0);
    }
    QString screen;
    while (!screen.contains(QLatin1String("exit code"))) {
        QThread::msleep(100);
        screen = QString::fromUtf8(tmux({"capture-pane", "-p", "-J", "-t", "bench"}).out);
    }
    QVERIFY2(screen.contains(QLatin1String("exit code 0")), qPrintable(screen));
    // The report begins on the screen's first line, and no bar or piece of one is left anywhere.
    QVERIFY2(screen.startsWith(QLatin1String("zenthoral-bench ")), qPrintable(screen));
    static const QRegularExpression bar(QStringLiteral("\\[[#.]*\\]|[0-9]+%"));
    QVERIFY2(!screen.contains(bar), qPrintable(screen));

    // Each drawing of the bar, from the recording: narrower than the terminal, and the last says 100 %.
    const QString output = QString::fromUtf8(recorded());
    static const QRegularExpression drawing(
        QStringLiteral("\\r\\x1b\\[K(?:\\x1b\\[A\\x1b\\[K)*([^\\r\\x1b]*%[^\\r\\x1b\\n]*)"));
    QStringList drawings;
    for (auto match = drawing.globalMatch(output); match.hasNext();)
        drawings.append(match.next().captured(1));
    QVERIFY2(drawings.size() > 2, qPrintable(output));
    const int widest = std::max(columns, resizedTo);
    for (const QString& drawn : drawings)
        QVERIFY2(drawn.size() < widest, qPrintable(drawn));
    QVERIFY2(drawings.last().contains(QLatin1String("100%")), qPrintable(drawings.last()));
    // Where the line has room: the time since the start in each drawing, the time left only once a step is
    // done (the very first drawing, at 0 %, is not preceded by an erasure and so not recorded), not when all are.
    if (columns == 200 && !resizedTo) {
        static const QRegularExpression elapsed(QStringLiteral("%  [0-9]+:[0-9]{2} elapsed"));
        static const QRegularExpression left(QStringLiteral("elapsed, ~[0-9]+:[0-9]{2} left  "));
        for (const QString& drawn : drawings) {
            QVERIFY2(drawn.contains(elapsed), qPrintable(drawn));
            const bool between = !drawn.contains(QLatin1String(" 0%")) && !drawn.contains(QLatin1String("100%"));
            QVERIFY2(drawn.contains(left) == between, qPrintable(drawn));
        }
    }
    const int finalWidth = resizedTo ? resizedTo : columns;
    QVERIFY2(drawings.last().size() < finalWidth, qPrintable(drawings.last()));
}

QTEST_GUILESS_MAIN(TestBenchOutputs)
#include "tst_benchoutputs.moc"
