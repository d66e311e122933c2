// Where zenthoral-bench's reports go. In process, on a small report of a real run: every format with a
// full stop under locales with a decimal comma, the priority caption as the report's own run had it, and
// the outputs, which hold a whole report or what they held before. Run as a separate process: a run
// under a decimal comma, failed writes said and ended with 1, a file that cannot be written refused
// before the run, --out's format, and the progress bar in a real terminal.

#include "BenchProcess.h"
#include "cli/run/Options.h"
#include "cli/writers/Outputs.h"
#include "cli/writers/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList ShortRun{QStringLiteral("--sections=press"), QStringLiteral("--repeats=1"), QStringLiteral("-q")};

// A report of a real run with every section but the burst.
QByteArray GoodReport()
{
    return FileBytes(QStringLiteral(ZENTHORAL_FIXTURES "/good.json"));
}

// Checks that the text has figures with a full stop and none with a comma, in the format's own way.
void CheckFullStops(const QString& format, const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    static const QRegularExpression decimalComma(QStringLiteral("[0-9],[0-9]"));
    static const QRegularExpression decimalPoint(QStringLiteral("[0-9]\\.[0-9]"));
    QVERIFY2(text.contains(decimalPoint), qPrintable(text));
    if (format == QLatin1String("table")) {
        QVERIFY2(!text.contains(decimalComma), qPrintable(text));
    } else if (format == QLatin1String("json")) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.object().value(QStringLiteral("benchmarks")).toArray().size() > 0);
    } else {
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 1);
        // Every row has the header's fields: a decimal comma would split a figure in two.
        const qsizetype fields = lines.first().count(QLatin1Char(','));
        for (const QString& line : lines)
            QVERIFY2(line.count(QLatin1Char(',')) == fields, qPrintable(line));
    }
}

} // namespace

class TestBenchOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void figuresHaveAFullStopInEveryLocale_data();
    void figuresHaveAFullStopInEveryLocale();
    void aRunHasFullStopsUnderADecimalComma();
    void captionNamesTheReportsOwnPriority_data();
    void captionNamesTheReportsOwnPriority();
    void outputHoldsAWholeReportOrWhatItHeld_data();
    void outputHoldsAWholeReportOrWhatItHeld();
    void outputThroughALinkWritesWhereItLeads();
    void outFormatFollowsTheFileName_data();
    void outFormatFollowsTheFileName();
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
    QVERIFY(!GoodReport().isEmpty());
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
                                 {QStringLiteral("-i"), QString::fromLatin1(locale), QStringLiteral("-f"),
                                  QStringLiteral("UTF-8"), folder + QLatin1Char('/') + QLatin1String(locale) + ".UTF-8"});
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

// The C library's locale set as the toolkit sets it from the environment, then the report rendered as a
// run renders its own.
void TestBenchOutputs::figuresHaveAFullStopInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    if (locales_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("NOT TESTED, no locale with a decimal comma: ") + localeProblem_));
    qputenv("LOCPATH", QFile::encodeName(locales_));
    const auto restore = qScopeGuard([] { std::setlocale(LC_ALL, "C"); });
    QVERIFY(std::setlocale(LC_ALL, locale.toLatin1().constData()));
    // Without a decimal comma in the locale the rows would prove nothing.
    QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
    QString error;
    const auto text = RenderReport(GoodReport(), *ParseReportFormat(format.toStdString()), &error);
    QVERIFY2(text, qPrintable(error));
    CheckFullStops(format, *text);
}

// The whole road under a decimal comma: Google Benchmark's JSON of a real run, and the table and CSV
// rendered from it, in the program whose toolkit takes the locale from the environment.
void TestBenchOutputs::aRunHasFullStopsUnderADecimalComma()
{
    if (locales_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("NOT TESTED, no locale with a decimal comma: ") + localeProblem_));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), locales_);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const QString json = dir_.filePath(QStringLiteral("decimal-comma.json"));
    const QString csv = dir_.filePath(QStringLiteral("decimal-comma.csv"));
    for (const auto& [format, file] : {std::pair{QStringLiteral("table"), json}, std::pair{QStringLiteral("csv"), csv}}) {
        const Outcome run = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM),
                                {QStringLiteral("--sections=press"), QStringLiteral("--repeats=2"), QStringLiteral("-q"),
                                 QStringLiteral("--format=") + format, QStringLiteral("--out=") + file},
                                environment);
        QVERIFY2(run.exitCode == 0,
                 qPrintable(QStringLiteral("exit code %1: %2").arg(run.exitCode).arg(QString::fromUtf8(run.err))));
        CheckFullStops(format, run.out);
    }
    CheckFullStops(QStringLiteral("json"), FileBytes(json));
    CheckFullStops(QStringLiteral("csv"), FileBytes(csv));
}

void TestBenchOutputs::captionNamesTheReportsOwnPriority_data()
{
    QTest::addColumn<QString>("nice"); // empty: the report does not say
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("the run's own +7") << "7" << QStringList{"(nice +0) instead of +7, ms", "  lone worker at +7 "};
    QTest::newRow("the program's +10") << "10" << QStringList{"(nice +0) instead of +10, ms", "  lone worker at +10 "};
    QTest::newRow("not said") << ""
                              << QStringList{"(nice +0) instead of a lowered priority, ms",
                                             "  lone worker at a lowered priority "};
}

// The reader's build may lower its workers otherwise than the run's did: the caption is the report's.
void TestBenchOutputs::captionNamesTheReportsOwnPriority()
{
    QFETCH(QString, nice);
    QFETCH(QStringList, lines);
    QJsonObject report = QJsonDocument::fromJson(GoodReport()).object();
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    context.remove(QStringLiteral("worker_nice_increment"));
    if (!nice.isEmpty())
        context.insert(QStringLiteral("worker_nice_increment"), nice);
    report.insert(QStringLiteral("context"), context);
    QString error;
    const auto table = RenderReport(QJsonDocument(report).toJson(), ReportFormat::Table, &error, 400);
    QVERIFY2(table, qPrintable(error));
    for (const QString& line : lines)
        QVERIFY2(QString::fromUtf8(*table).contains(line), qPrintable(QString::fromUtf8(*table)));
}

void TestBenchOutputs::outputHoldsAWholeReportOrWhatItHeld_data()
{
    QTest::addColumn<QString>("file"); // {dir}: a folder of the row's own
    QTest::addColumn<QByteArray>("before"); // what the file holds first; null: there is none
    QTest::addColumn<bool>("written"); // the report written, or discarded
    QTest::addColumn<QString>("message"); // the reason OpenFile or WriteFile gives; empty: none
    QTest::addColumn<QByteArray>("after"); // null: no such file
    const QByteArray report("the report\n");
    QTest::newRow("a new file") << "{dir}/new.json" << QByteArray() << true << "" << report;
    QTest::newRow("a new file, discarded") << "{dir}/new.json" << QByteArray() << false << "" << QByteArray();
    QTest::newRow("a file that was there") << "{dir}/old.json" << QByteArray("an older report, longer\n") << true << ""
                                           << report;
    QTest::newRow("a file that was there, discarded")
        << "{dir}/old.json" << QByteArray("an older report\n") << false << "" << QByteArray("an older report\n");
    QTest::newRow("a full device") << "/dev/full" << QByteArray() << true << "cannot write /dev/full: No space left on device"
                                   << QByteArray();
    QTest::newRow("a folder") << "{dir}" << QByteArray() << true << "cannot write {dir}: Is a directory" << QByteArray();
    QTest::newRow("in a missing folder") << "{dir}/missing/new.json" << QByteArray() << true
                                         << "cannot write {dir}/missing/new.json: No such file or directory" << QByteArray();
}

void TestBenchOutputs::outputHoldsAWholeReportOrWhatItHeld()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(bool, written);
    QFETCH(QString, message);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    file.replace(QStringLiteral("{dir}"), folder.path());
    message.replace(QStringLiteral("{dir}"), folder.path());
    if (!before.isNull()) {
        QVERIFY(WriteFileBytes(file, before));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    std::optional<QString> failed;
    {
        Outputs outputs;
        failed = outputs.OpenFile(file);
        if (!failed && written)
            failed = outputs.WriteFile(QByteArray("the report\n"));
        // Not written: the outputs end without a report, as a run cut short does.
    }
    QCOMPARE(failed.value_or(QString()), message);
    if (file.startsWith(QLatin1String("/dev/")) || file == folder.path())
        return;
    QCOMPARE(QFile::exists(file), !after.isNull());
    QCOMPARE(FileBytes(file), after.isNull() ? QByteArray() : after);
    // A file that was there keeps its permissions; nothing else is left in the folder.
    if (!before.isNull())
        QCOMPARE(QFile::permissions(file) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), after.isNull() ? 0 : 1);
}

// A link named by --out stays a link: the report goes to the file it leads to, as a write through it would.
void TestBenchOutputs::outputThroughALinkWritesWhereItLeads()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("target.json"));
    const QString link = folder.filePath(QStringLiteral("link.json"));
    QVERIFY(WriteFileBytes(target, "an older report\n"));
    QVERIFY(QFile::link(target, link));
    Outputs outputs;
    QCOMPARE(outputs.OpenFile(link), std::nullopt);
    QCOMPARE(outputs.WriteFile("the report\n"), std::nullopt);
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(FileBytes(target), QByteArray("the report\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

void TestBenchOutputs::outFormatFollowsTheFileName_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("format"); // ReportFormat, or -1: refused with exit code 2
    QTest::newRow("report.html") << QStringList{"--out=report.html"} << int(ReportFormat::Html);
    QTest::newRow("REPORT.HTM") << QStringList{"--out=REPORT.HTM"} << int(ReportFormat::Html);
    QTest::newRow("r.csv") << QStringList{"--out=r.csv"} << int(ReportFormat::Csv);
    QTest::newRow("r.json") << QStringList{"--out=r.json"} << int(ReportFormat::Json);
    QTest::newRow("r.txt") << QStringList{"--out=r.txt"} << int(ReportFormat::Table);
    QTest::newRow("no extension") << QStringList{"--out=report"} << int(ReportFormat::Json);
    QTest::newRow("a folder named .csv") << QStringList{"--out=results.csv/report"} << int(ReportFormat::Json);
    QTest::newRow("no extension, --out-format=html")
        << QStringList{"--out=report", "--out-format=html"} << int(ReportFormat::Html);
    QTest::newRow("agreeing") << QStringList{"--out=r.csv", "--out-format=csv"} << int(ReportFormat::Csv);
    QTest::newRow("r.csv, --out-format=html") << QStringList{"--out=r.csv", "--out-format=html"} << -1;
    QTest::newRow("r.json, --out-format=table") << QStringList{"--out=r.json", "--out-format=table"} << -1;
    QTest::newRow("r.html, --out-format=json") << QStringList{"--out=r.html", "--out-format=json"} << -1;
}

// Read as the program reads its command line; a contradiction says both and ends with 2.
void TestBenchOutputs::outFormatFollowsTheFileName()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, format);
    if (format >= 0) {
        QList<QByteArray> words{"zenthoral-bench"};
        for (const QString& argument : arguments)
            words << argument.toUtf8();
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        Options options;
        const auto exitCode = ParseCommandLine(int(argv.size()), argv.data(), options);
        QVERIFY(!exitCode);
        QCOMPARE(int(options.outFormat), format);
        return;
    }
    const Outcome run = RunBench(ShortRun + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith("zenthoral-bench: " + arguments.first().toUtf8() + " is named for "), run.err.constData());
    QVERIFY2(run.err.contains(arguments.last().toUtf8() + " asks for "), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!QFile::exists(arguments.first().mid(6)));
}

void TestBenchOutputs::failedWritesAreSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // all that standard error holds, {dir} the test's folder

    // The outputs' own cases run in process above; these are the program's: the exit code, and a file
    // refused before the run.
    QTest::newRow("--out on /dev/full") << QStringList{"--out=/dev/full", "--out-format=csv"} << "" << 1
                                        << "zenthoral-bench: cannot write /dev/full: No space left on device\n";
    const QString fullOut = QStringLiteral("zenthoral-bench: cannot write standard output: No space left on device\n");
    QTest::newRow("standard output on /dev/full") << QStringList{"--format=json"} << ">/dev/full" << 1 << fullOut;
    QTest::newRow("--help on /dev/full") << QStringList{"--help"} << ">/dev/full" << 1 << fullOut;
    QTest::newRow("standard output closed")
        << QStringList{} << ">&-" << 1 << "zenthoral-bench: cannot write standard output: Bad file descriptor\n";
    // Found before the run: the JSON on standard output would begin with its context before the first
    // measurement.
    QTest::newRow("--out a folder") << QStringList{"--out={dir}", "--format=json"} << "" << 2
                                    << "zenthoral-bench: cannot write {dir}: Is a directory\n";
    QTest::newRow("--out a read-only file") << QStringList{"--out={dir}/read-only.json", "--format=json"} << "" << 2
                                            << "zenthoral-bench: cannot write {dir}/read-only.json: Permission denied\n";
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
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadOther | QFile::ExeOther));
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
    QCOMPARE(tmux({"new-session", "-d", "-s", "bench", "-x", QString::number(columns), "-y", "400", command}).exitCode, 0);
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

QTEST_MAIN(TestBenchOutputs)
#include "tst_benchoutputs.moc"
