// What zenthoral-bench and its compare take from the command line and the disk, run as separate
// processes: an --out that would overwrite standard output's report or an input, reads of files that
// are no report (a device, a FIFO, a huge file), a history with a copy or a cut-short file in it, a save
// onto a full disk or into a place that cannot take it, and cores that are not allowed.

#include "BenchProcess.h"

#include "measure/CpuList.h"
#include "measure/Machine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList ShortRun{QStringLiteral("--sections=press"), QStringLiteral("--repeats=1"), QStringLiteral("-q")};

// Enough for the program; a read without a bound ends here instead of filling the machine's memory.
const QStringList MemoryBound{QStringLiteral("prlimit"), QStringLiteral("--as=4294967296")};

QString FirstLine(const QByteArray& text)
{
    return QString::fromLocal8Bit(text).section(QLatin1Char('\n'), 0, 0);
}

// Every entry of a folder, the hidden ones too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The first core at or above 99 that this process may not use.
int CoreNotAllowed()
{
    const cpu_set_t allowed = AllowedCoreSet();
    int core = 99;
    while (core < CPU_SETSIZE - 1 && CPU_ISSET(core, &allowed))
        ++core;
    return core;
}

} // namespace

class BenchInputsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QByteArray first_;
    QByteArray second_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A results folder holding the two runs under the names a save gives, and what the row adds.
    QString Results(const QString& name) const
    {
        QString results = Path(name + QStringLiteral("/zenthoral/results"));
        QDir().mkpath(results);
        WriteFileBytes(results + QStringLiteral("/20261219T100000000Z.json"), first_);
        WriteFileBytes(results + QStringLiteral("/20261219T110000000Z.json"), second_);
        return results;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (QByteArray* report : {&first_, &second_}) {
            const Outcome run = RunBench(ShortRun + QStringList{QStringLiteral("--format=json")});
            QCOMPARE(run.exitCode, 0);
            *report = run.out;
        }
        QVERIFY(WriteFileBytes(Path(QStringLiteral("first.json")), first_));
        QVERIFY(WriteFileBytes(Path(QStringLiteral("second.json")), second_));
        QVERIFY(link(QFile::encodeName(Path(QStringLiteral("second.json"))).constData(),
                     QFile::encodeName(Path(QStringLiteral("second-link.json"))).constData())
                == 0);
    }

    // Refused before anything is measured or written, with exit code 2: standard output's file keeps
    // nothing, and the inputs keep what they held.
    void outRefused_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {dir}: the test's folder
        QTest::addColumn<QString>("redirection");
        QTest::addColumn<QString>("message"); // the first line on standard error

        const QString stdoutToo = QStringLiteral(
            "zenthoral-bench: --out=%1 is where standard output goes too, and two reports in one file would "
            "read as neither; name another file");
        const QStringList json{QStringLiteral("--format=json"), QStringLiteral("--out-format=csv")};
        QTest::newRow("--out=/dev/stdout, standard output a file")
            << ShortRun + json + QStringList{"--out=/dev/stdout"} << ">{dir}/out" << stdoutToo.arg("/dev/stdout");
        QTest::newRow("--out=/proc/self/fd/1, standard output a file")
            << ShortRun + json + QStringList{"--out=/proc/self/fd/1"} << ">{dir}/out" << stdoutToo.arg("/proc/self/fd/1");
        QTest::newRow("--out the file standard output goes to")
            << ShortRun + QStringList{"--out={dir}/out"} << ">{dir}/out" << stdoutToo.arg("{dir}/out");
        QTest::newRow("--out=/dev/stdout, standard output a pipe")
            << ShortRun + QStringList{"--out=/dev/stdout"} << "" << stdoutToo.arg("/dev/stdout");
        QTest::newRow("compare --out=/dev/stdout")
            << QStringList{"compare", "{dir}/first.json", "{dir}/second.json", "--out=/dev/stdout"} << ">{dir}/out"
            << stdoutToo.arg("/dev/stdout");
        QTest::newRow("compare --out one of its reports")
            << QStringList{"compare", "{dir}/first.json", "{dir}/second.json", "--out={dir}/second.json"} << ""
            << "zenthoral-bench: --out={dir}/second.json is the report {dir}/second.json given to compare; name "
               "another file";
        QTest::newRow("compare --out a hard link to one of its reports")
            << QStringList{"compare", "{dir}/first.json", "{dir}/second.json", "--out={dir}/second-link.json"} << ""
            << "zenthoral-bench: --out={dir}/second-link.json is the report {dir}/second.json given to compare; "
               "name another file";
        QTest::newRow("--out empty") << ShortRun + QStringList{"--out="} << ""
                                     << "zenthoral-bench: --out takes a file name";
        QTest::newRow("compare --out empty") << QStringList{"compare", "{dir}/first.json", "--out="} << ""
                                             << "zenthoral-bench: --out takes a file name";
        QTest::newRow("--out-format without --out")
            << ShortRun + QStringList{"--out-format=html"} << ""
            << "zenthoral-bench: --out-format=html is the format of the --out file, and no --out is named";
        QTest::newRow("compare --out named for JSON, --out-format=html")
            << QStringList{"compare", "{dir}/first.json", "--out={dir}/page.json", "--out-format=html"} << ""
            << "zenthoral-bench: --out={dir}/page.json is named for json, and --out-format=html asks for html; give one "
               "of the two, or make them agree";
        QTest::newRow("--out named for CSV, --out-format=html")
            << ShortRun + QStringList{"--out={dir}/r.csv", "--out-format=html"} << ""
            << "zenthoral-bench: --out={dir}/r.csv is named for CSV, and --out-format=html asks for HTML; give one of "
               "the two, or make them agree";
        QTest::newRow("compare --out a folder")
            << QStringList{"compare", "{dir}/first.json", "{dir}/second.json", "--out={dir}"} << ""
            << "zenthoral-bench: cannot write {dir}: Is a directory";
        QTest::newRow("compare --fail-on-regression twice")
            << QStringList{"compare", "{dir}/first.json", "{dir}/second.json", "--fail-on-regression=5",
                           "--fail-on-regression=50"}
            << ""
            << "zenthoral-bench: --fail-on-regression is given 2 times; give it once";
        QTest::newRow("compare -o and --out")
            << QStringList{"compare", "{dir}/first.json", "-o", "{dir}/a.html", "--out={dir}/b.html"} << ""
            << "zenthoral-bench: --out is given 2 times; give it once";
        // An allowed core beside one that is not, wherever this test is pinned.
        const int core = CoreNotAllowed();
        const cpu_set_t allowed = AllowedCoreSet();
        int allowedCore = 0;
        while (allowedCore < CPU_SETSIZE - 1 && !CPU_ISSET(allowedCore, &allowed))
            ++allowedCore;
        const QString cpus = QStringLiteral("%1,%2").arg(allowedCore).arg(core);
        QTest::newRow("--cpus with a core not allowed")
            << ShortRun + QStringList{QStringLiteral("--cpus=") + cpus} << ""
            << QStringLiteral("zenthoral-bench: --cpus=%1: core %2 is not allowed; allowed: %3")
                   .arg(cpus)
                   .arg(core)
                   .arg(QString::fromStdString(CpuList::Format(allowed)));
    }

    void outRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, redirection);
        QFETCH(QString, message);
        arguments.replaceInStrings(QStringLiteral("{dir}"), dir_.path());
        redirection.replace(QStringLiteral("{dir}"), dir_.path());
        message.replace(QStringLiteral("{dir}"), dir_.path());
        QFile::remove(Path(QStringLiteral("out")));
        const QStringList never{Path(QStringLiteral("r.csv")), Path(QStringLiteral("page.json"))};
        for (const QString& file : never)
            QFile::remove(file);
        const Outcome run = RunBenchRedirected(arguments, redirection);
        QCOMPARE(FirstLine(run.err), message);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(FileBytes(Path(QStringLiteral("out"))), QByteArray());
        for (const QString& file : never)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QCOMPARE(FileBytes(Path(QStringLiteral("first.json"))), first_);
        QCOMPARE(FileBytes(Path(QStringLiteral("second.json"))), second_);
    }

    // A standard output or page that is closed or full is said, with the exit code a write failure has (2 under
    // the gate, whose 1 says "regressed"), never passed over in silence.
    void outputThatTakesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("redirection");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString quiet = QStringLiteral(COMPARE_FIXTURES "/quiet.json");
        const QString same = QStringLiteral(COMPARE_FIXTURES "/same.json");
        const QString closed = QStringLiteral("zenthoral-bench: cannot write standard output: Bad file descriptor");
        const QString full = QStringLiteral("zenthoral-bench: cannot write standard output: No space left on device");
        QTest::newRow("compare, closed") << QStringList{"compare", quiet, same} << ">&-" << 1 << closed;
        QTest::newRow("compare under the gate, closed")
            << QStringList{"compare", quiet, same, "--fail-on-regression=5"} << ">&-" << 2 << closed;
        QTest::newRow("compare, full") << QStringList{"compare", quiet, same} << ">/dev/full" << 1 << full;
        QTest::newRow("compare --help, full") << QStringList{"compare", "--help"} << ">/dev/full" << 1 << full;
        QTest::newRow("compare --help, closed") << QStringList{"compare", "--help"} << ">&-" << 1 << closed;
        QTest::newRow("compare --out, full") << QStringList{"compare", quiet, same, "--out=/dev/full"} << ">/dev/null" << 1
                                             << "zenthoral-bench: cannot write /dev/full: No space left on device";
        QTest::newRow("compare under the gate, --out full")
            << QStringList{"compare", quiet, same, "--out=/dev/full", "--fail-on-regression=5"} << ">/dev/null" << 2
            << "zenthoral-bench: cannot write /dev/full: No space left on device";
    }

    void outputThatTakesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, redirection);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Outcome run = RunBenchRedirected(arguments, redirection);
        QCOMPARE(QString::fromLocal8Bit(run.err), message + QLatin1Char('\n'));
        QCOMPARE(run.exitCode, exitCode);
    }

    // With standard output closed, the save's file must not take its place: no report goes into the save
    // as standard output's, and nothing is saved of a run that could not write its report.
    void closedStandardOutputKeepsNoSave()
    {
        const QString data = Path(QStringLiteral("closed-stdout"));
        const Outcome run = RunBenchRedirected(ShortRun + QStringList{"--save", "--format=json"}, QStringLiteral(">&-"),
                                               {QStringLiteral("env"), QStringLiteral("XDG_DATA_HOME=") + data});
        QCOMPARE(QString::fromLocal8Bit(run.err),
                 QStringLiteral("zenthoral-bench: cannot write standard output: Bad file descriptor\n"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(Entries(data + QStringLiteral("/zenthoral/results")), QStringList());
    }

    // compare --help says what its exit codes mean, as the manual page does.
    void compareHelpNamesExitCodes()
    {
        const Outcome run = RunBench({QStringLiteral("compare"), QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        const QString help = QString::fromUtf8(run.out);
        QVERIFY2(help.contains(QLatin1String("Exit status:\n  0  ")) && help.contains(QLatin1String("\n  1  "))
                     && help.contains(QLatin1String("\n  2  ")),
                 qPrintable(help));
    }

    // Where nothing is kept, such as /dev/null, the two reports may both go.
    void outOnADeviceBesideStandardOutput()
    {
        const Outcome run = RunBenchRedirected(ShortRun + QStringList{"--out=/dev/null"}, QStringLiteral(">/dev/null"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }

    // Each ends at once and names the file: given to compare, with exit code 2; found in the history, skipped.
    void readsOnlyReportFiles_data()
    {
        QTest::addColumn<QString>("target"); // what the file is, or links to; {dir}: the test's folder
        QTest::addColumn<bool>("inHistory");
        QTest::addColumn<QString>("reason");

        for (const bool inHistory : {false, true}) {
            const char* place = inHistory ? "in the history" : "given";
            QTest::addRow("/dev/zero, %s", place) << "/dev/zero" << inHistory << "a device, not a report file";
            QTest::addRow("/dev/urandom, %s", place) << "/dev/urandom" << inHistory << "a device, not a report file";
            QTest::addRow("a file beyond the bound, %s", place)
                << "huge" << inHistory << "larger than 64 MiB, which no report is";
        }
        QTest::newRow("a FIFO, in the history") << "fifo" << true << "a FIFO, not a report file";
        QTest::newRow("a folder, given") << "{dir}" << false << "a folder, not a report file";
    }

    void readsOnlyReportFiles()
    {
        QFETCH(QString, target);
        QFETCH(bool, inHistory);
        QFETCH(QString, reason);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString data = Path(QStringLiteral("data ") + tag);
        const QString results = Results(QStringLiteral("data ") + tag);
        const QString bad = inHistory ? results + QStringLiteral("/bad.json") : Path(tag + QStringLiteral(".json"));
        target.replace(QStringLiteral("{dir}"), dir_.path());
        if (target == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        } else if (target == QLatin1String("huge")) {
            // Sparse: as large as it says, with no disk under it.
            QFile huge(bad);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(64) << 20) + 1));
        } else {
            QVERIFY(QFile::link(target, bad));
        }
        const QStringList arguments = inHistory ? QStringList{"compare", "--history"}
                                                : QStringList{"compare", Path("first.json"), bad};
        const Outcome run = RunBenchRedirected(arguments, {},
                                               MemoryBound + QStringList{"env", QStringLiteral("XDG_DATA_HOME=") + data});
        // In the history the file is skipped with its reason, and the saved runs beside it are shown.
        QCOMPARE(QString::fromLocal8Bit(run.err),
                 QStringLiteral("zenthoral-bench: %1%2: cannot read: %3\n").arg(inHistory ? "skipped " : "", bad, reason));
        QCOMPARE(run.exitCode, inHistory ? 0 : 2);
        QVERIFY2(inHistory ? run.out.contains("2 runs") : run.out.isEmpty(), run.out.constData());
    }

    // A FIFO or pipe named on the command line is read as its writer writes it: process substitution
    // works, as with any tool that reads files.
    void readsPipesNamedOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("command"); // for bash; {bench}, {dir}
        QTest::newRow("process substitution") << "{bench} compare <(cat {dir}/first.json) {dir}/second.json";
        QTest::newRow("a FIFO") << "rm -f {dir}/pipe.json; mkfifo {dir}/pipe.json; "
                                   "(sleep 0.2; cat {dir}/first.json > {dir}/pipe.json) & "
                                   "{bench} compare {dir}/pipe.json {dir}/second.json";
    }

    void readsPipesNamedOnTheCommandLine()
    {
        QFETCH(QString, command);
        command.replace(QStringLiteral("{bench}"), QStringLiteral(ZENTHORAL_BENCH_PROGRAM))
            .replace(QStringLiteral("{dir}"), dir_.path());
        const Outcome run = Run(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("2 runs"), run.out.constData());
    }

    // The exact U test over a run of 3 repeats and one of 20000 (the exact test takes any side of 8 or
    // fewer without ties) needs no more than a few counts a repeat: it ends, within the memory bound, with
    // the comparison, and never on a box no one can see.
    void uTestOverThousandsOfRepeats()
    {
        QJsonObject report = QJsonDocument::fromJson(FileBytes(QStringLiteral(COMPARE_FIXTURES "/quiet.json"))).object();
        QJsonArray benchmarks;
        for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
            const QJsonObject entry = value.toObject();
            const bool lone = entry.value(QStringLiteral("run_name")).toString().startsWith(QLatin1String("Scaling/LoneWorker"))
                              && entry.value(QStringLiteral("run_type")).toString() == QLatin1String("iteration");
            if (!lone) {
                benchmarks.append(entry);
            } else if (entry.value(QStringLiteral("repetition_index")).toInt() == 0) {
                for (int repeat = 0; repeat < 20000; ++repeat) {
                    QJsonObject copy = entry;
                    copy.insert(QStringLiteral("repetition_index"), repeat);
                    copy.insert(QStringLiteral("real_time"),
                                entry.value(QStringLiteral("real_time")).toDouble() * (1 + repeat * 1e-6));
                    benchmarks.append(copy);
                }
            }
        }
        report.insert(QStringLiteral("benchmarks"), benchmarks);
        // No repeat count in the context, which would disagree with the 20000 samples.
        QJsonObject context = report.value(QStringLiteral("context")).toObject();
        context.remove(QStringLiteral("repeats"));
        report.insert(QStringLiteral("context"), context);
        const QString many = Path(QStringLiteral("many-repeats.json"));
        QVERIFY(WriteFileBytes(many, QJsonDocument(report).toJson(QJsonDocument::Compact)));
        const Outcome run = RunBenchRedirected(
            {QStringLiteral("compare"), QStringLiteral(COMPARE_FIXTURES "/three.json"), many}, {},
            QStringList{QStringLiteral("timeout"), QStringLiteral("300")} + MemoryBound);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("3 vs 20000"), run.out.constData());
    }

    // The history goes on without a file that holds no new run, and names it, where the table is and on
    // standard error.
    void historySkipsWhatIsNoRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // how the reason begins; {results}: the results folder

        QTest::newRow("a copy of a saved run")
            << "20261219T100000000Z (copy).json" << first_ << "the same run as {results}/20261219T100000000Z.json";
        QTest::newRow("a cut-short file") << "20261219T120000000Z.json" << first_.left(first_.size() / 2)
                                          << "not JSON or cut short";
        QTest::newRow("a copy under a shorter name")
            << "a.json" << first_ << "the same run as {results}/20261219T100000000Z.json";
        // Null content: a link to a file that is not there.
        QTest::newRow("a link to nothing") << "20261219T120000000Z.json" << QByteArray()
                                           << "a link to {results}/gone.json, which does not exist";
    }

    void historySkipsWhatIsNoRun()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString results = Results(QStringLiteral("history ") + tag);
        if (content.isNull())
            QVERIFY(QFile::link(results + QStringLiteral("/gone.json"), results + QLatin1Char('/') + name));
        else
            QVERIFY(WriteFileBytes(results + QLatin1Char('/') + name, content));
        reason.replace(QStringLiteral("{results}"), results);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("history ") + tag));
        // Wide enough that the runs stay columns, which the check below reads.
        environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("1000"));
        const QString page = Path(QStringLiteral("history ") + tag + QStringLiteral(".html"));
        const Outcome run = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), {"compare", "--history", "--out=" + page},
                                environment);
        QCOMPARE(run.exitCode, 0);
        const QString skipped = QStringLiteral("skipped %1/%2: %3").arg(results, name, reason);
        QVERIFY2(FirstLine(run.err).startsWith(QStringLiteral("zenthoral-bench: ") + skipped), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        const QString table = QString::fromUtf8(run.out);
        QVERIFY2(table.contains(QStringLiteral("\n") + skipped), qPrintable(table));
        // And on the page, among the saved files left out.
        const QString html = QString::fromUtf8(FileBytes(page));
        const qsizetype section = html.indexOf(QLatin1String("<h2 id=\"skipped\">"));
        QVERIFY2(
            section > 0
                && html.indexOf(QStringLiteral("<li>") + QStringLiteral("%1/%2: ").arg(results, name).toHtmlEscaped(), section)
                       > section,
            qPrintable(html.mid(section)));
        // Both saved runs kept, named by their places.
        static const QRegularExpression both(QStringLiteral("\\n\\s*1\\s+run 1\\s.*\\n\\s*2\\s+run 2\\s"));
        QVERIFY2(both.match(table).hasMatch(), qPrintable(table));
        QVERIFY2(!table.contains(QLatin1String("\n  3 ")), qPrintable(table));
    }

    // --out never lands among the saved runs, for a run (--save or not) or for compare: a run overwritten
    // there is lost, and a page there is what the history then reads as a run.
    void outNeverOverwritesASavedRun_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {results}: the saved runs' folder, {dir}: the test's
        QTest::addColumn<QString>("out");
        const QString saved = QStringLiteral("{results}/20261219T100000000Z.json");
        QTest::newRow("a run --save, --out a saved run") << ShortRun + QStringList{"--save", "--format=json"} << saved;
        QTest::newRow("a run, --out a saved run") << ShortRun << saved;
        QTest::newRow("a run, --out a new file among the saved runs")
            << ShortRun << QStringLiteral("{results}/20270101T000000000Z.json");
        QTest::newRow("a run, --out a link to a saved run") << ShortRun << QStringLiteral("{dir}/link-to-saved.json");
        QTest::newRow("compare, --out a saved run")
            << QStringList{"compare", "{dir}/first.json"} << QStringLiteral("{results}/20261219T110000000Z.json");
        QTest::newRow("compare --history, --out a page among the saved runs")
            << QStringList{"compare", "--history"} << QStringLiteral("{results}/page.html");
        QTest::newRow("compare --history, --out a link to a saved run")
            << QStringList{"compare", "--history"} << QStringLiteral("{dir}/link-to-saved.html");
    }

    void outNeverOverwritesASavedRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        const QString data = Path(QStringLiteral("saved ") + QString::fromLatin1(QTest::currentDataTag()));
        const QString results = Results(QStringLiteral("saved ") + QString::fromLatin1(QTest::currentDataTag()));
        const QStringList before = Entries(results);
        for (const char* link : {"link-to-saved.json", "link-to-saved.html"}) {
            QFile::remove(Path(QLatin1String(link)));
            QVERIFY(QFile::link(results + QStringLiteral("/20261219T100000000Z.json"), Path(QLatin1String(link))));
        }
        const auto place = [&](QString text) {
            return text.replace(QStringLiteral("{results}"), results).replace(QStringLiteral("{dir}"), dir_.path());
        };
        out = place(out);
        arguments.replaceInStrings(QStringLiteral("{results}"), results);
        arguments.replaceInStrings(QStringLiteral("{dir}"), dir_.path());
        const Outcome run = RunBenchRedirected(arguments + QStringList{QStringLiteral("--out=") + out}, QString(),
                                               {QStringLiteral("env"), QStringLiteral("XDG_DATA_HOME=") + data});
        QCOMPARE(FirstLine(run.err),
                 QStringLiteral("zenthoral-bench: --out=%1 is in %2, where --save keeps the runs that compare --history "
                                "reads; name a file elsewhere")
                     .arg(out, results));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(Entries(results), before);
        QCOMPARE(FileBytes(results + QStringLiteral("/20261219T100000000Z.json")), first_);
        QCOMPARE(FileBytes(results + QStringLiteral("/20261219T110000000Z.json")), second_);
    }

    // SIGINT or SIGTERM ends compare at once with the shell's code for it, and leaves no page and no piece
    // of one: while it reads a long history, and once the toolkit has started and the table is going out.
    void compareStopsAtASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("afterTheTable"); // signalled once standard output has the table's first bytes
        QTest::newRow("SIGINT, reading the history") << int(SIGINT) << false;
        QTest::newRow("SIGTERM, reading the history") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, the toolkit started") << int(SIGINT) << true;
        QTest::newRow("SIGTERM, the toolkit started") << int(SIGTERM) << true;
    }

    void compareStopsAtASignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, afterTheTable);
        // 500 runs of this host, an hour apart: a table of more than a pipe holds, so that with only its
        // first bytes read, compare is still writing it when the signal comes.
        const QString data = Path(QStringLiteral("long history"));
        const QString results = data + QStringLiteral("/zenthoral/results");
        if (!QFile::exists(results)) {
            QVERIFY(QDir().mkpath(results));
            QJsonObject report = QJsonDocument::fromJson(FileBytes(QStringLiteral(COMPARE_FIXTURES "/quiet.json"))).object();
            QJsonObject context = report.value(QStringLiteral("context")).toObject();
            context.insert(QStringLiteral("host_name"), QSysInfo::machineHostName());
            const QDateTime first(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
            for (int run = 0; run < 500; ++run) {
                const QDateTime ran = first.addSecs(qint64(3600) * run);
                context.insert(QStringLiteral("date"), ran.toString(Qt::ISODate));
                report.insert(QStringLiteral("context"), context);
                QVERIFY(WriteFileBytes(results + ran.toString(QStringLiteral("'/'yyyyMMdd'T'HHmmss'000Z.json'")),
                                       QJsonDocument(report).toJson(QJsonDocument::Compact)));
            }
        }
        const QString pages = Path(QStringLiteral("pages ") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(pages));
        // Without a runtime folder, so that the toolkit is given a temporary one, which must go too.
        const QString temporary = Path(QStringLiteral("temporary ") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(temporary));
        QProcess compare;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        compare.setProcessEnvironment(environment);
        compare.start(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), {QStringLiteral("compare"), QStringLiteral("--history"),
                                                                QStringLiteral("--out=") + pages + QStringLiteral("/p.html")});
        QVERIFY(compare.waitForStarted());
        if (afterTheTable)
            QVERIFY2(compare.waitForReadyRead(600000), compare.readAllStandardError().constData());
        else
            QTest::qSleep(300);
        QCOMPARE(compare.state(), QProcess::Running);
        QCOMPARE(kill(pid_t(compare.processId()), signal), 0);
        QElapsedTimer sinceTheSignal;
        sinceTheSignal.start();
        // A hang guard only: it ends at once, and what the signal ended before was many seconds of work.
        QVERIFY2(compare.waitForFinished(60000), "still running after the signal");
        qInfo("ended %lld ms after the signal", sinceTheSignal.elapsed());
        QCOMPARE(compare.exitStatus(), QProcess::NormalExit);
        QCOMPARE(compare.exitCode(), 128 + signal);
        QCOMPARE(Entries(pages), QStringList());
        QCOMPARE(Entries(temporary), QStringList());
    }

    // A save that fails says so and leaves no file behind, not even an empty one.
    void saveOnAFullDiskLeavesNothing()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system takes root");
        const QString data = Path(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(data));
        if (mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here");
        const auto unmount = qScopeGuard([&] { umount(QFile::encodeName(data).constData()); });
        const QString results = data + QStringLiteral("/zenthoral/results");
        QVERIFY(QDir().mkpath(results));
        // Filled to the last byte.
        QFile filler(data + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
        }
        filler.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const Outcome run = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), ShortRun + QStringList{"--save", "--format=json"},
                                environment);
        QCOMPARE(QString::fromLocal8Bit(run.err),
                 QStringLiteral("zenthoral-bench: cannot save the report in %1: No space left on device\n").arg(results));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(Entries(results), QStringList());
    }

    // Where the file system refuses a rename that replaces nothing (NFS, SMB), the save is still kept,
    // under its dated name, holding the report standard output had, and nothing else is left behind.
    void saveWithoutRenameNoReplace()
    {
        const QString data = Path(QStringLiteral("no-replace"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const Outcome run = Run(QStringLiteral(NO_REPLACE_BENCH_PROGRAM), ShortRun + QStringList{"--save", "--format=json"},
                                environment);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        const QString results = data + QStringLiteral("/zenthoral/results");
        const QStringList saved = Entries(results);
        QCOMPARE(saved.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}T\\d{9}Z\\.json$")).match(saved.first()).hasMatch(),
                 qPrintable(saved.first()));
        QCOMPARE(FileBytes(results + QLatin1Char('/') + saved.first()), run.out);
    }

    // Found before the run, as an --out file that cannot be written is: no report, no --out file.
    void unwritableSaveLocationIsFoundFirst()
    {
        const QString notAFolder = Path(QStringLiteral("not-a-folder"));
        QVERIFY(WriteFileBytes(notAFolder, "x"));
        const QString out = Path(QStringLiteral("never.json"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), notAFolder);
        const Outcome run = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM),
                                ShortRun + QStringList{"--save", "--format=json", QStringLiteral("--out=") + out}, environment);
        QCOMPARE(QString::fromLocal8Bit(run.err),
                 QStringLiteral("zenthoral-bench: cannot save the report: cannot make %1/zenthoral/results\n").arg(notAFolder));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(BenchInputsTest)
#include "tst_benchinputs.moc"
