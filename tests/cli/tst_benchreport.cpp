// zenthoral-bench run as its users run it, as a separate process: its JSON and CSV reports, the repeat
// count, the command line, core pinning, and a build whose sum is wrong. The table of the same run is
// rendered in process from its JSON, as the program renders it.

#include "BenchProcess.h"
#include "SineIntervalCount.h"
#include "cli/writers/ReportRender.h"
#include "measure/ExpectedSum.h"
#include "measure/Machine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so callers must
// check what they read: the CSV test checks that there are lines, and the manual's field test that
// its section is found.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The entries of one benchmark, each repetition's and each aggregate's.
QList<QJsonObject> Entries(const QJsonObject& report, const QString& runNamePrefix, const QString& runType)
{
    // The slash added to the prefix ends the match at a whole name part. "Lag/Workers:4" takes
    // "Lag/Workers:4/..." but not "Lag/Workers:4xCores/...", and "Scaling/Presses:1" would not
    // take "Scaling/Presses:10/...". A shorter prefix such as "Lag" still takes the entire family.
    // Entries keep the report's order, which everyMeasurementIsThere relies on for the repetition
    // index.
    QList<QJsonObject> entries;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("run_name")).toString().startsWith(runNamePrefix + QLatin1Char('/'))
            && entry.value(QStringLiteral("run_type")).toString() == runType)
            entries.append(entry);
    }
    return entries;
}

// The first aggregate that fits is returned, so the prefix should name one benchmark rather than a
// family. With none found the object is empty: repeatCountGivesThatManySamples tests for that, and
// reading a number from it gives the caller's default.
QJsonObject Aggregate(const QJsonObject& report, const QString& benchmark, const QString& name)
{
    for (const QJsonObject& entry : Entries(report, benchmark, QStringLiteral("aggregate")))
        if (entry.value(QStringLiteral("aggregate_name")).toString() == name)
            return entry;
    return {};
}

// A table's row labels and headings, digits made alike: what an example from another machine must
// show in the same words.
QStringList Shape(const QString& table)
{
    // A number with its decimals becomes one "#", so "9.5" and "12" look alike. Two or more blanks
    // count as the space between a row's label and its figures, which means that a label itself
    // may hold single blanks only.
    static const QRegularExpression digits(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QStringList shape;
    QStringList lines = table.split(QLatin1Char('\n'));
    // The lines before the legend name the machine, which differs from one example to the next.
    const qsizetype legend = lines.indexOf(QRegularExpression(QStringLiteral("^Each figure:.*")));
    // The legend line itself stays, as the first line compared. With no legend the index is -1 and
    // nothing is cut; with the legend already on top there is nothing to cut.
    if (legend > 0)
        lines.remove(0, legend);
    for (QString line : lines) {
        // Blank lines and lines of a single word go, so that a lone mark around an example in a
        // document does not count as a heading.
        if (line.trimmed().isEmpty() || !line.contains(QLatin1Char(' ')))
            continue;
        // The indentation tells a row from a heading, so it has to be read before the line is
        // trimmed. A row is then cut at its first wide gap: "  4 workers   1.25   3.10" ends as "#
        // workers". A heading keeps its full text.
        const bool row = line.startsWith(QLatin1String("  "));
        line = line.trimmed();
        if (row)
            line = line.split(gap).constFirst();
        shape.append(line.replace(digits, QStringLiteral("#")));
    }
    return shape;
}

// Samples of each benchmark in the main run. The tests compare with this constant, also in the
// report's context and in the table's first line, so it can be changed here alone; it must stay
// above 1, because a single sample gets no median or quartiles.
constexpr int MainRepeats = 3;
// Short: the throughput's figures are checked for what they are made of, not for their size.
constexpr double ThroughputMilliseconds = 300;

// Equal as far as a report prints them: nine significant digits.
bool Close(double a, double b)
{
    // The tolerance is relative for figures above 1 and a flat 1e-8 below. Rounding to nine digits
    // moves a figure by at most 5 parts in 1e9, which fits: 200 and 200.000001 differ by 1e-6 and
    // may differ by 2e-6. A NaN on either side compares as not close.
    return std::fabs(a - b) <= 1e-8 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

// Runs the benchmark program once in full before the tests and lets most of them read that one
// result, as starting it for each test would take far longer. Reports of sections outside the
// default are made at the first request and kept, and the table is rendered from the main run's
// JSON. Tests of the command line, the repeat count, pinning and the wrong sum start processes of
// their own. The tests leave the shared results unchanged, so they do not depend on each other's
// order.
class TestBenchReport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they can
    // count on main_ and report_ being filled from readable JSON.
    void initTestCase();

    void aGoodRunEndsCleanly();
    // A slot whose name ends in _data fills the table of rows for the slot of the same name
    // without it, which then runs once for each row. The two names must be changed together.
    void everyMeasurementIsThere_data();
    void everyMeasurementIsThere();
    void jsonHoldsTheFieldsTheReadmeNames_data();
    void jsonHoldsTheFieldsTheReadmeNames();
    void contextDescribesTheMachine_data();
    void contextDescribesTheMachine();
    void figuresAgreeWithEachOther();
    void startupFiguresAgree();
    void coresUsedAreWithinTheCoresAllowed();
    void throughputFiguresAgree();
    void throughputTableShowsBothRows();
    void burstEndsCleanly_data();
    void burstEndsCleanly();
    void csvHoldsWhatTheJsonHolds();
    void repeatCountGivesThatManySamples_data();
    void repeatCountGivesThatManySamples();
    void wrongSumFailsTheRun_data();
    void wrongSumFailsTheRun();
    void tableShowsEverySection_data();
    void tableShowsEverySection();
    void examplesShowARealRun_data();
    void examplesShowARealRun();
    void commandLine_data();
    void commandLine();
    void pressCountsAreMeasuredFromTheFewestUp();
    void pinningRunsOnTheCoresAskedFor();
    void compareReadsTheReports();
    void expectedSumIsTheIndependentCount();

private:
    // The default report, a table, and the burst section's JSON (not in the default), each made once
    // for the tests that read it.
    const QString& TableRun();
    const QJsonObject& BurstRun();
    const QJsonObject& ThroughputRun();

    // Holds the reports written to disk: main.csv from the program itself, main.json saved by
    // initTestCase, and the files single tests add. The directory is removed with the test object,
    // so nothing may use these paths after that.
    QTemporaryDir dir_;
    // The main run as it came out of the process: exit code, standard output and standard error.
    // The raw bytes are kept beside the parsed report_ because the table and the comparison tool
    // both start from the JSON text.
    Outcome main_;
    QJsonObject report_;
    QString tableRun_;
    // Empty means not made yet. A run whose output does not parse leaves it empty too, so the next
    // test that asks starts the program again.
    QJsonObject burstRun_;
    QJsonObject throughputRun_;
};

void TestBenchReport::initTestCase()
{
    // Without a directory the program could not write its CSV, and the tests that read files would
    // fail for a reason of no use to anyone.
    QVERIFY(dir_.isValid());
    // One full report for most checks: every section, with two press counts for the scaling.
    main_ = RunBench({QStringLiteral("--repeats=%1").arg(MainRepeats), QStringLiteral("--presses=1,2"),
                      QStringLiteral("--format=json"), QStringLiteral("--out=") + dir_.filePath(QStringLiteral("main.csv")),
                      QStringLiteral("--out-format=csv"), QStringLiteral("--quiet")});
    // Saved for compareReadsTheReports, which hands the path to another program. The file is
    // closed, and so written out, when this function returns.
    QFile json(dir_.filePath(QStringLiteral("main.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(main_.out);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(main_.out, &error);
    // The program's standard error goes into the message, since output that is no JSON most likely
    // has its reason there. The exit code is left to aGoodRunEndsCleanly: a run with a failed
    // measurement but a readable report still lets the other tests say what they find.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + "\n" + main_.err));
    report_ = document.object();
}

void TestBenchReport::aGoodRunEndsCleanly()
{
    QCOMPARE(main_.exitCode, 0);
    // The run was started with --quiet, so a single line on standard error, be it a warning, fails
    // the test.
    QCOMPARE(QString::fromLocal8Bit(main_.err), QString());
    for (const QJsonValue& entry : report_.value(QStringLiteral("benchmarks")).toArray())
        QVERIFY2(!entry.toObject().value(QStringLiteral("error_occurred")).toBool(),
                 qPrintable(entry.toObject().value(QStringLiteral("error_message")).toString()));
}

void TestBenchReport::everyMeasurementIsThere_data()
{
    // Each name is a prefix for Entries. The two press counts must match the --presses=1,2 given
    // in initTestCase, and a section added to the default run needs its names here to be covered.
    QTest::addColumn<QString>("benchmark");
    for (const char* name :
         {"Press", "Scaling/LoneWorker", "Scaling/Presses:1", "Scaling/Presses:2", "Lag/Idle", "Lag/Workers:4",
          "Lag/Workers:100", "Lag/Workers:4xCores", "Lag/Nice:0/Workers:4", "Lag/Nice:0/Workers:100",
          "Lag/Nice:0/Workers:4xCores", "Priority/LoneWorker", "Startup/FirstPaint", "Startup/Settled"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestBenchReport::everyMeasurementIsThere()
{
    QFETCH(QString, benchmark);
    const QList<QJsonObject> samples = Entries(report_, benchmark, QStringLiteral("iteration"));
    QCOMPARE(samples.size(), MainRepeats);
    // Samples have to stand in the report in the order they were measured, each made of one
    // iteration: index 0, 1, 2 for three repeats.
    for (int repetition = 0; repetition < MainRepeats; ++repetition) {
        QCOMPARE(samples[repetition].value(QStringLiteral("repetition_index")).toInt(), repetition);
        QCOMPARE(samples[repetition].value(QStringLiteral("iterations")).toInt(), 1);
    }
    // A missing aggregate reads as -1, which breaks the first comparison below, so the test covers
    // both that the quartiles are there and that they are in order.
    const double q1 = Aggregate(report_, benchmark, QStringLiteral("q1")).value(QStringLiteral("real_time")).toDouble(-1);
    const double median
        = Aggregate(report_, benchmark, QStringLiteral("median")).value(QStringLiteral("real_time")).toDouble(-1);
    const double q3 = Aggregate(report_, benchmark, QStringLiteral("q3")).value(QStringLiteral("real_time")).toDouble(-1);
    QVERIFY2(0 < q1 && q1 <= median && median <= q3, qPrintable(QStringLiteral("%1 %2 %3").arg(q1).arg(median).arg(q3)));
}

// The manual's (docs/BENCH.md) table of the JSON's fields: "| `field`, `field` | where | meaning |", where is "context",
// "all", or the benchmarks whose names start so.
void TestBenchReport::jsonHoldsTheFieldsTheReadmeNames_data()
{
    // The rows come from the manual itself, so a field that is documented but no longer written
    // fails without a change here. It does not work the other way: a field the manual leaves out
    // goes unnoticed.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("where");
    const QString readme = ReadText(QStringLiteral(ZENTHORAL_BENCH_MANUAL));
    const qsizetype start = readme.indexOf(QLatin1String("## The JSON report"));
    QVERIFY2(start >= 0, "docs/BENCH.md has no section on the JSON report");
    // The section ends at the next line that begins with "#", at whatever heading level, so the
    // field table has to come before the first subheading.
    const qsizetype end = readme.indexOf(QLatin1String("\n#"), start + 1);
    // A row counts when its first cell begins with a backquote, which leaves out the table's
    // heading and the rule under it. A row with "`p50_ms`, `p99_ms`" in the first cell and "`Lag`,
    // `Burst`" in the second gives four test rows, one for each pair. The multiline option lets ^
    // match at each line and not just at the start of the text.
    static const QRegularExpression row(QStringLiteral("^\\| (`[^|]+`) \\| ([^|]+) \\|"), QRegularExpression::MultilineOption);
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    int rows = 0;
    for (auto match = row.globalMatch(readme.mid(start, end - start)); match.hasNext();) {
        const auto found = match.next();
        for (auto name = quoted.globalMatch(found.captured(1)); name.hasNext();) {
            const QString field = name.next().captured(1);
            for (const QString& where : found.captured(2).split(QLatin1Char(','))) {
                const QString scope = where.trimmed().remove(QLatin1Char('`'));
                QTest::addRow("%s in %s", qPrintable(field), qPrintable(scope)) << field << scope;
                ++rows;
            }
        }
    }
    // Guards against a change in the table's layout that the pattern no longer fits, which would
    // otherwise leave the test with nothing to look at.
    QVERIFY2(rows > 0, "docs/BENCH.md's JSON section names no fields");
}

void TestBenchReport::jsonHoldsTheFieldsTheReadmeNames()
{
    QFETCH(QString, field);
    QFETCH(QString, where);
    if (where == QLatin1String("context")) {
        QVERIFY2(report_.value(QStringLiteral("context")).toObject().contains(field), qPrintable(field));
        return;
    }
    // "all" becomes the empty prefix, which fits each name, and is looked for in the main report
    // only. Burst and throughput are not in that report, so their prefixes lead to the runs made
    // for them.
    const QString prefix = where == QLatin1String("all") ? QString() : where;
    const QJsonObject& report = prefix.startsWith(QLatin1String("Burst"))        ? BurstRun()
                                : prefix.startsWith(QLatin1String("Throughput")) ? ThroughputRun()
                                                                                 : report_;
    int checked = 0;
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject entry = value.toObject();
        // Unlike Entries, this adds no slash and does not look at the run type: a documented field
        // must be in the samples and in the aggregates of the benchmarks it is listed for.
        if (!entry.value(QStringLiteral("run_name")).toString().startsWith(prefix))
            continue;
        // The spread in per cent of a figure that was 0 in every repeat is not a number, and left out.
        if (entry.value(QStringLiteral("aggregate_name")).toString() == QLatin1String("cv") && !entry.contains(field)) {
            // The search for the mean of the same benchmark starts from NaN, and a mean without
            // the field reads as NaN too. As NaN is not equal to 0, a field missing for any other
            // reason than a mean of zero still fails.
            double mean = NAN;
            for (const QJsonValue& other : report.value(QStringLiteral("benchmarks")).toArray())
                if (other[QStringLiteral("run_name")] == entry.value(QStringLiteral("run_name"))
                    && other[QStringLiteral("aggregate_name")] == QLatin1String("mean"))
                    mean = other[field].toDouble(NAN);
            QVERIFY2(mean == 0, qPrintable(entry.value(QStringLiteral("name")).toString() + QStringLiteral(": mean ")
                                           + QString::number(mean)));
            continue;
        }
        QVERIFY2(entry.contains(field), qPrintable(entry.value(QStringLiteral("name")).toString()));
        ++checked;
    }
    // A scope that fits no benchmark, say after a rename, would pass unseen without this, as the
    // loop would have checked nothing.
    QVERIFY2(checked > 0, qPrintable(QStringLiteral("no benchmark named %1...").arg(prefix)));
}

void TestBenchReport::contextDescribesTheMachine_data()
{
    // Each pattern has to fit the complete value. Text taken over literally is escaped, because
    // the dots of a version would otherwise stand for any character; plain numbers need no
    // escaping.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("pattern");
    utsname name{};
    uname(&name);
    QTest::newRow("version") << "zenthoral_version" << QRegularExpression::escape(QStringLiteral(ZENTHORAL_VERSION));
    QTest::newRow("cores allowed") << "cores_allowed" << QString::number(AllowedCores());
    QTest::newRow("cores online") << "cores_online" << QString::number(sysconf(_SC_NPROCESSORS_ONLN));
    // The form is checked and not the list itself: a digit, then digits, commas and dashes, as in
    // "0-3,8".
    QTest::newRow("cores as a list") << "cpus"
                                     << "[0-9][0-9,-]*";
    QTest::newRow("processor") << "cpu_model"
                               << ".+";
    QTest::newRow("kernel") << "kernel"
                            << QRegularExpression::escape(QString::fromLatin1(name.sysname) + QLatin1Char(' ')
                                                          + QString::fromLatin1(name.release));
    QTest::newRow("repeats") << "repeats" << QString::number(MainRepeats);
    QTest::newRow("expected sum") << "expected_sum" << QString::number(ExpectedSum);
}

void TestBenchReport::contextDescribesTheMachine()
{
    QFETCH(QString, key);
    QFETCH(QString, pattern);
    // The context's values are read as strings, numbers included. A value written as a JSON number
    // would read as an empty string and fit none of the patterns.
    const QString value = report_.value(QStringLiteral("context")).toObject().value(key).toString();
    // Anchored at both ends, so that an expected "1" does not pass for a "16".
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch(),
             qPrintable(key + QStringLiteral(" = '") + value + QLatin1Char('\'')));
}

// Relations that hold whatever the machine's speed: what the window shows is what was measured, the
// last completion comes after every other, and the ratios are made of the figures beside them.
void TestBenchReport::figuresAgreeWithEachOther()
{
    // A field that is missing or not a number reads as NaN, and an ordered comparison with NaN is
    // false. The checks below therefore also fail when a field has gone.
    const auto number = [](const QJsonObject& entry, const char* field) {
        return entry.value(QLatin1String(field)).toDouble(NAN);
    };
    for (const QJsonObject& press : Entries(report_, QStringLiteral("Press"), QStringLiteral("iteration"))) {
        const double procTime = number(press, "real_time");
        // The window times from inside the click, the measurement from before it; the window's tick
        // count has whole milliseconds, so the two truncations can add one.
        QVERIFY2(number(press, "ProcTime_shown_ms") <= procTime + 1.0,
                 qPrintable(QStringLiteral("shown %1, measured %2").arg(number(press, "ProcTime_shown_ms")).arg(procTime)));
        // A worker writes its box before its completion notice, and the first notice writes ProcTime.
        double firstResult = INFINITY;
        // Each of the four workers must have a result, none later than the last completion. The
        // smallest of the four is kept for the next check; it starts at infinity so that the first
        // worker replaces it.
        for (const char* worker : {"TSecondThread_ms", "TThirdThread_ms", "TFourthThread_ms", "TFifthThread_ms"}) {
            QVERIFY2(number(press, worker) > 0 && number(press, worker) <= number(press, "last_completion_ms"), worker);
            firstResult = std::min(firstResult, number(press, worker));
        }
        QVERIFY(firstResult <= procTime);
        QVERIFY(procTime <= number(press, "last_completion_ms"));
        // Where the press's time goes, in the order it happens.
        QVERIFY(number(press, "click_ms") > 0 && number(press, "first_start_ms") <= number(press, "last_start_ms"));
        // All four workers have started before the first of them completes. This depends on the
        // loop taking much longer than starting four threads, so a far shorter loop could break
        // it.
        QVERIFY(number(press, "last_start_ms") < procTime);
        QVERIFY(number(press, "plain_loop_ms") > 0);
        // qFuzzyCompare allows a relative difference of about 1 in 1e12, so the ratio must come
        // from the same figures the JSON holds, written at nearly full precision. The nine digits
        // of the CSV would not be enough, which is why that test uses Close.
        QVERIFY(qFuzzyCompare(number(press, "vs_plain_loop"), procTime / number(press, "plain_loop_ms")));
    }
    for (const char* name : {"Scaling/Presses:1", "Scaling/Presses:2"}) {
        for (const QJsonObject& run : Entries(report_, QString::fromLatin1(name), QStringLiteral("iteration"))) {
            const double last = number(run, "last_completion_ms");
            const double first = number(run, "first_completion_ms");
            const double lone = number(run, "lone_worker_ms");
            // Four workers to a press: the count is taken from the name, so "Scaling/Presses:2"
            // must report 8.
            QCOMPARE(number(run, "workers"), 4.0 * QString::fromLatin1(name).section(QLatin1Char(':'), 1).toInt());
            QVERIFY(first > 0 && first <= last);
            QCOMPARE(number(run, "real_time"), last);
            QVERIFY(qFuzzyCompare(number(run, "first_vs_lone"), first / lone));
            QVERIFY(qFuzzyCompare(number(run, "last_vs_lone"), last / lone));
            // The speedup is the time the workers would take one after another over the time they
            // took together. With 8 workers, 10 ms for a lone one and 20 ms to the last completion
            // it is 8 * 10 / 20 = 4; if the plain loop reaches 5, vs_plain is 0.8.
            QVERIFY(qFuzzyCompare(number(run, "speedup"), number(run, "workers") * lone / last));
            // The plain loop's ideal is a measured figure of its own, and the ratio is made of the two.
            QVERIFY(number(run, "plain_speedup") > 0);
            QVERIFY(qFuzzyCompare(number(run, "vs_plain"), number(run, "speedup") / number(run, "plain_speedup")));
            // Whether the pair settled, a flag the report's reader decides the busy state by.
            QVERIFY(number(run, "settled") == 0 || number(run, "settled") == 1);
        }
    }
    // The prefix takes the loads at both priorities and the idle case. The lag's main figure,
    // real_time, is the 99th percentile and not the maximum, so one stray delay does not decide
    // it.
    for (const QJsonObject& run : Entries(report_, QStringLiteral("Lag"), QStringLiteral("iteration"))) {
        QVERIFY(number(run, "p50_ms") <= number(run, "p99_ms"));
        QVERIFY(number(run, "p99_ms") <= number(run, "max_ms"));
        QCOMPARE(number(run, "real_time"), number(run, "p99_ms"));
        QVERIFY(number(run, "samples") >= 1);
        // The machine's floor beside it, and the program's figures against the floor's.
        QVERIFY(number(run, "floor_p50_ms") <= number(run, "floor_p99_ms"));
        QVERIFY(number(run, "floor_p99_ms") <= number(run, "floor_max_ms"));
        QVERIFY(number(run, "floor_samples") >= 1);
        for (const char* figure : {"p50", "p99", "max"})
            QVERIFY(qFuzzyCompare(number(run, (std::string(figure) + "_vs_floor").c_str()),
                                  number(run, (std::string(figure) + "_ms").c_str())
                                      / number(run, (std::string("floor_") + figure + "_ms").c_str())));
        QVERIFY(number(run, "floor_cores_used") > 0);
        QVERIFY(number(run, "floor_others_load") >= 0);
    }
    // Looks at the first repeat. Where no entry is found, value(0) gives an empty object, and the
    // count reads as NaN.
    const auto workers = [&](const char* name) {
        return number(Entries(report_, QString::fromLatin1(name), QStringLiteral("iteration")).value(0), "workers");
    };
    // With no load there is no count of workers to report. A missing Lag/Idle would give NaN as
    // well; that it is there is checked by everyMeasurementIsThere.
    QVERIFY(std::isnan(workers("Lag/Idle")));
    // The empty string stands for the program's own priority, giving "Lag/Workers:4", and the
    // other for the same load at "Lag/Nice:0/Workers:4". Both must have run with the same numbers
    // of workers, or the two could not be compared.
    for (const QString& priority : {QString(), QStringLiteral("Nice:0/")}) {
        const auto at = [&](const char* load) { return workers(qPrintable(QStringLiteral("Lag/") + priority + load)); };
        QCOMPARE(at("Workers:4"), 4.0);
        QCOMPARE(at("Workers:100"), 100.0);
        QCOMPARE(at("Workers:4xCores"), 4.0 * AllowedCores());
    }
    for (const QJsonObject& run : Entries(report_, QStringLiteral("Priority/LoneWorker"), QStringLiteral("iteration"))) {
        QVERIFY(number(run, "lone_worker_ms") > 0 && number(run, "lone_worker_nice0_ms") > 0);
        QCOMPARE(number(run, "real_time"), number(run, "lone_worker_ms"));
        QVERIFY(qFuzzyCompare(number(run, "vs_nice0"), number(run, "lone_worker_ms") / number(run, "lone_worker_nice0_ms")));
    }
}

// The start-up figures are real measurements of both programs, and the ratios are made of them.
void TestBenchReport::startupFiguresAgree()
{
    const auto number = [](const QJsonObject& entry, const char* field) {
        return entry.value(QLatin1String(field)).toDouble(NAN);
    };
    // Checks that both figures are above zero before dividing, then that the reported ratio is
    // their quotient. A failed check leaves this lambda and not the test, so the test is marked as
    // failed but its remaining lines still run.
    const auto ratioOf = [&](const QJsonObject& entry, const char* ratio, const char* of, const char* to) {
        QVERIFY2(number(entry, of) > 0 && number(entry, to) > 0, qPrintable(QStringLiteral("%1 %2").arg(of, to)));
        QVERIFY2(qFuzzyCompare(number(entry, ratio), number(entry, of) / number(entry, to)), ratio);
    };
    const QList<QJsonObject> paints = Entries(report_, QStringLiteral("Startup/FirstPaint"), QStringLiteral("iteration"));
    QCOMPARE(paints.size(), MainRepeats);
    // A copy, because the next line adds to it: the program's first paint is reported as
    // real_time, and giving it a name of its own makes the ratio's failure message say which
    // figure was meant.
    for (QJsonObject paint : paints) {
        paint.insert(QStringLiteral("first_paint_ms"), paint.value(QStringLiteral("real_time")));
        ratioOf(paint, "first_paint_vs_bare", "first_paint_ms", "bare_first_paint_ms");
        ratioOf(paint, "first_paint_vs_bare_text", "first_paint_ms", "bare_text_first_paint_ms");
        ratioOf(paint, "rss_vs_bare", "peak_rss_mib", "bare_peak_rss_mib");
        QVERIFY(number(paint, "cpu_ms") > 0 && number(paint, "bare_cpu_ms") > 0);
        // The program's window has the bare window's size and more in it.
        QVERIFY(number(paint, "peak_rss_mib") > number(paint, "bare_peak_rss_mib"));
    }
    const QList<QJsonObject> settled = Entries(report_, QStringLiteral("Startup/Settled"), QStringLiteral("iteration"));
    QCOMPARE(settled.size(), MainRepeats);
    for (const QJsonObject& run : settled) {
        ratioOf(run, "rss_vs_bare", "peak_rss_mib", "bare_peak_rss_mib");
        ratioOf(run, "rss_vs_bare_text", "peak_rss_mib", "bare_text_peak_rss_mib");
        QVERIFY(number(run, "end_ms") > 0);
        QCOMPARE(number(run, "real_time"), number(run, "end_ms"));
    }
}

// The processor time of a process that runs on the allowed cores only is at most theirs; the others' load
// is whatever the machine had, but a figure.
void TestBenchReport::coresUsedAreWithinTheCoresAllowed()
{
    // On 8 cores the margin is 0.45, so up to 8.45 cores pass. The fixed part keeps some room
    // where only one core is allowed.
    const double margin = 0.05 * AllowedCores() + 0.05; // the two clocks read a moment apart
    // The cast gives both list elements the same type, pointer to const; without it the loop would
    // not compile. The throughput run is included because its threads are meant to fill the
    // allowed cores.
    for (const QJsonObject* report : {static_cast<const QJsonObject*>(&report_), &ThroughputRun()}) {
        int checked = 0;
        for (const QJsonValue& value : report->value(QStringLiteral("benchmarks")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("run_name")).toString();
            // Aggregates are passed over, since a spread or a deviation of cores_used is not a
            // number of cores. Of the samples, those of the four families named here are checked.
            if (entry.value(QStringLiteral("run_type")).toString() != QLatin1String("iteration")
                || !(name.startsWith(QLatin1String("Press/")) || name.startsWith(QLatin1String("Scaling/"))
                     || name.startsWith(QLatin1String("Lag/")) || name.startsWith(QLatin1String("Throughput/"))))
                continue;
            const double coresUsed = entry.value(QStringLiteral("cores_used")).toDouble(NAN);
            QVERIFY2(coresUsed > 0 && coresUsed <= AllowedCores() + margin,
                     qPrintable(QStringLiteral("%1: %2").arg(name).arg(coresUsed)));
            QVERIFY2(std::isfinite(entry.value(QStringLiteral("others_load")).toDouble(NAN)), qPrintable(name));
            ++checked;
        }
        QVERIFY(checked > 0);
    }
}

// Both rows computed, one thread and as many as the cores allowed; the ratio is made of the two medians.
void TestBenchReport::throughputFiguresAgree()
{
    const QJsonObject& report = ThroughputRun();
    for (const auto& [name, threads] :
         {std::pair{"Throughput/OneThread", 1}, std::pair{"Throughput/AllThreads", AllowedCores()}}) {
        const QList<QJsonObject> samples = Entries(report, QString::fromLatin1(name), QStringLiteral("iteration"));
        // Two, as ThroughputRun asks for two repeats. Changing the number there means changing it
        // here.
        QCOMPARE(samples.size(), 2);
        for (const QJsonObject& sample : samples) {
            QVERIFY2(!sample.value(QStringLiteral("error_occurred")).toBool(),
                     qPrintable(sample.value(QStringLiteral("error_message")).toString()));
            QVERIFY(sample.value(QStringLiteral("sums_per_second")).toDouble(NAN) > 0);
            QCOMPARE(sample.value(QStringLiteral("plain_threads")).toDouble(NAN), double(threads));
            // Each thread computes until the time is up, its last sum to the end.
            QVERIFY(sample.value(QStringLiteral("real_time")).toDouble(NAN) >= ThroughputMilliseconds);
        }
    }
    // One thread has nothing to be compared with, so the ratio must be absent and not 1. Taking
    // the first sample is fine here, as the loop above has already found two.
    QVERIFY(!Entries(report, QStringLiteral("Throughput/OneThread"), QStringLiteral("iteration"))
                 .first()
                 .contains(QStringLiteral("vs_one_thread")));
    // Each repeat of all threads is held against one thread measured just before it, not against another
    // window's.
    for (const QJsonObject& sample : Entries(report, QStringLiteral("Throughput/AllThreads"), QStringLiteral("iteration"))) {
        const double one = sample.value(QStringLiteral("one_thread_sums_per_second")).toDouble(NAN);
        QVERIFY(one > 0);
        QVERIFY(qFuzzyCompare(sample.value(QStringLiteral("vs_one_thread")).toDouble(NAN),
                              sample.value(QStringLiteral("sums_per_second")).toDouble(NAN) / one));
        QVERIFY(sample.value(QStringLiteral("plain_speedup")).toDouble(NAN) > 0);
    }
}

// Throughput is not in the main run's table, so this makes a short run with the default format.
// The blanks around the row labels matter: two in front mark a row, and the one behind shows that
// the label ends there.
void TestBenchReport::throughputTableShowsBothRows()
{
    const Outcome run = RunBench({QStringLiteral("--sections=throughput"), QStringLiteral("--throughput-seconds=0.2"),
                                  QStringLiteral("--repeats=1"), QStringLiteral("-q")});
    QCOMPARE(run.exitCode, 0);
    const QString table = QString::fromUtf8(run.out);
    for (const QString& line : {QStringLiteral("Throughput: the loop on plain threads"), QStringLiteral("  one thread "),
                                QStringLiteral("  all %1 threads ").arg(AllowedCores())})
        QVERIFY2(table.contains(line), qPrintable(table));
}

void TestBenchReport::burstEndsCleanly_data()
{
    QTest::addColumn<QString>("benchmark");
    for (const char* name :
         {"Burst/Limited/Close", "Burst/Limited/SIGTERM", "Burst/Unlimited/Close", "Burst/Unlimited/SIGTERM"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each burst's program took its presses, reported its lag and ended with exit code 0 (anything else
// is an error of the measurement, with no figures).
void TestBenchReport::burstEndsCleanly()
{
    // One sample, as BurstRun asks for one repeat. The error is checked before the figures so that
    // a failed burst is reported with its own message rather than by a missing number.
    QFETCH(QString, benchmark);
    const QList<QJsonObject> samples = Entries(BurstRun(), benchmark, QStringLiteral("iteration"));
    QCOMPARE(samples.size(), 1);
    const QJsonObject& burst = samples.first();
    QVERIFY2(!burst.value(QStringLiteral("error_occurred")).toBool(),
             qPrintable(burst.value(QStringLiteral("error_message")).toString()));
    const auto number = [&burst](const char* field) { return burst.value(QLatin1String(field)).toDouble(NAN); };
    QVERIFY(number("end_ms") > 0);
    QCOMPARE(number("real_time"), number("end_ms"));
    // A thousand presses one millisecond apart take a second at least to send.
    QVERIFY2(number("sending_ms") >= 1000, qPrintable(QString::number(number("sending_ms"))));
    QVERIFY(number("p50_ms") <= number("p99_ms") && number("p99_ms") <= number("max_ms"));
    QVERIFY(number("samples") >= 1);
    // At most four notices for each of the thousand presses. Zero is allowed, as the program may
    // be told to end before a worker has completed.
    QVERIFY(number("notices") >= 0 && number("notices") <= 4000);
}

void TestBenchReport::csvHoldsWhatTheJsonHolds()
{
    // The lines are split at plain commas, which works while no quoted field holds one. A comma
    // inside a name or a message would give the row too many fields and fail the size check below.
    const QStringList lines = ReadText(dir_.filePath(QStringLiteral("main.csv"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    const QStringList header = lines.first().split(QLatin1Char(','));
    QCOMPARE(header.mid(0, 4), (QStringList{"name", "iterations", "real_time", "cpu_time"}));
    const QJsonArray benchmarks = report_.value(QStringLiteral("benchmarks")).toArray();
    QCOMPARE(lines.size() - 1, benchmarks.size());
    for (int i = 0; i < benchmarks.size(); ++i) {
        const QStringList fields = lines[i + 1].split(QLatin1Char(','));
        QCOMPARE(fields.size(), header.size());
        const QJsonObject entry = benchmarks[i].toObject();
        QCOMPARE(fields[0], QLatin1Char('"') + entry.value(QStringLiteral("name")).toString() + QLatin1Char('"'));
        QVERIFY(Close(fields[2].toDouble(), entry.value(QStringLiteral("real_time")).toDouble()));
        // The counters come after the ten fixed columns, with their names quoted in the header.
        // Cutting the first and last character turns a ten-character "click_ms" with its quotes
        // into the JSON's eight-character field name.
        for (int column = 10; column < header.size(); ++column) {
            const QString counter = header[column].mid(1, header[column].size() - 2);
            // The columns serve all benchmarks, so a counter that a benchmark lacks must be an
            // empty cell. A 0 there would claim a measurement that was not made.
            QCOMPARE(fields[column].isEmpty(), !entry.contains(counter));
            if (entry.contains(counter))
                QVERIFY2(Close(fields[column].toDouble(), entry.value(counter).toDouble()), qPrintable(counter));
        }
    }
}

void TestBenchReport::repeatCountGivesThatManySamples_data()
{
    QTest::addColumn<int>("repeats");
    QTest::newRow("once") << 1;
    QTest::newRow("twice") << 2;
    QTest::newRow("five times") << 5;
}

void TestBenchReport::repeatCountGivesThatManySamples()
{
    QFETCH(int, repeats);
    // The file has the repeat count in its name, so the rows of this test do not read each other's
    // output.
    const QString csv = dir_.filePath(QStringLiteral("repeats-%1.csv").arg(repeats));
    const Outcome run = RunBench({QStringLiteral("--repeats=%1").arg(repeats), QStringLiteral("--sections=press"),
                                  QStringLiteral("--format=json"), QStringLiteral("--out=") + csv,
                                  QStringLiteral("--out-format=csv"), QStringLiteral("-q")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    const QList<QJsonObject> samples = Entries(report, QStringLiteral("Press"), QStringLiteral("iteration"));
    QCOMPARE(samples.size(), repeats);
    for (const QJsonObject& sample : samples)
        QCOMPARE(sample.value(QStringLiteral("repetitions")).toInt(), repeats);
    // With one sample there is nothing to aggregate; with more, the median and quartiles are over all.
    const QJsonObject median = Aggregate(report, QStringLiteral("Press"), QStringLiteral("median"));
    // An empty object means that there is no such aggregate, which must be so for one repeat and
    // for no other count.
    QCOMPARE(median.isEmpty(), repeats == 1);
    if (repeats > 1)
        QCOMPARE(median.value(QStringLiteral("iterations")).toInt(), repeats);
    const QStringList rows = ReadText(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Counts the samples' lines in the CSV. Their names end in "time" right before the closing
    // quote, whereas an aggregate adds its own name, as in "manual_time_median", and so does not
    // fit.
    QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^\"Press/[a-z_/]*time\","))).size(), repeats);
}

void TestBenchReport::wrongSumFailsTheRun_data()
{
    // One row for each kind of measurement that starts workers, since each must notice a wrong sum
    // by itself. The second column is a benchmark of that section which is expected to fail.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("failing");
    QTest::newRow("per press") << "press"
                               << "Press";
    QTest::newRow("scaling") << "scaling"
                             << "Scaling/Presses:1";
    QTest::newRow("responsiveness") << "lag"
                                    << "Lag/Workers:4";
}

void TestBenchReport::wrongSumFailsTheRun()
{
    QFETCH(QString, section);
    QFETCH(QString, failing);
    // A separate build of the program whose workers deliver a wrong result. Only one press count
    // is asked for, to keep the run short.
    const Outcome run = Run(QStringLiteral(WRONG_SUM_BENCH_PROGRAM),
                            {QStringLiteral("--sections=") + section, QStringLiteral("--repeats=2"),
                             QStringLiteral("--presses=1"), QStringLiteral("--format=json"), QStringLiteral("-q")});
    // 1 says that a measurement failed, as opposed to the 2 that commandLine expects for a wrong
    // command line.
    QCOMPARE(run.exitCode, 1);
    const QString wrong = QStringLiteral("Thread2Result showed \"0\" instead of %1").arg(ExpectedSum);
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(wrong), run.err.constData());
    // A failed run still has to write a complete report: both repeats are in it, each marked as an
    // error with the wrong sum in its message, and the same text is on standard error.
    const QList<QJsonObject> samples = Entries(QJsonDocument::fromJson(run.out).object(), failing, QStringLiteral("iteration"));
    QCOMPARE(samples.size(), 2);
    for (const QJsonObject& sample : samples) {
        QVERIFY(sample.value(QStringLiteral("error_occurred")).toBool());
        QVERIFY2(sample.value(QStringLiteral("error_message")).toString().contains(wrong),
                 qPrintable(sample.value(QStringLiteral("error_message")).toString()));
    }
}

// A failed run gives a warning and not a failed check, because QVERIFY returns without a value and
// cannot be used in a function that returns one. The test that asked then fails on the entries it
// does not find.
const QJsonObject& TestBenchReport::BurstRun()
{
    if (burstRun_.isEmpty()) {
        const Outcome run = RunBench({QStringLiteral("--sections=burst"), QStringLiteral("--repeats=1"),
                                      QStringLiteral("--format=json"), QStringLiteral("-q")});
        if (run.exitCode != 0)
            qWarning("zenthoral-bench failed with exit code %d: %s", run.exitCode, run.err.constData());
        burstRun_ = QJsonDocument::fromJson(run.out).object();
    }
    return burstRun_;
}

const QJsonObject& TestBenchReport::ThroughputRun()
{
    if (throughputRun_.isEmpty()) {
        // The constant is in milliseconds and the option in seconds, so 300 is passed as 0.3.
        // throughputFiguresAgree holds each sample's time against the same constant.
        const Outcome run = RunBench({QStringLiteral("--sections=throughput"),
                                      QStringLiteral("--throughput-seconds=%1").arg(ThroughputMilliseconds / 1000),
                                      QStringLiteral("--repeats=2"), QStringLiteral("--format=json"), QStringLiteral("-q")});
        if (run.exitCode != 0)
            qWarning("zenthoral-bench failed with exit code %d: %s", run.exitCode, run.err.constData());
        throughputRun_ = QJsonDocument::fromJson(run.out).object();
    }
    return throughputRun_;
}

// The main run's table, taken from its JSON by the road every output takes; at a width that holds every
// table in one block and every line whole, as the documents' examples show them, so that the headings and
// row labels compare line for line.
const QString& TestBenchReport::TableRun()
{
    if (tableRun_.isEmpty()) {
        QString error;
        // Rendering can fail, and then the table stays empty with the reason in a warning. Readers
        // have to allow for that: a test that merely loops over the table's lines would pass with
        // none.
        if (const auto table = RenderReport(main_.out, ReportFormat::Table, &error, 100000))
            tableRun_ = QString::fromUtf8(*table);
        else
            qWarning("the run's JSON does not read: %s", qPrintable(error));
    }
    return tableRun_;
}

void TestBenchReport::tableShowsEverySection_data()
{
    QTest::addColumn<QString>("line");
    // The line is cut after "of", so what the program prints behind it is not compared. The
    // version, the repeats and the allowed cores come from the same sources as in the context
    // test.
    QTest::newRow("machine") << QStringLiteral("zenthoral-bench %1: %2 repeats on %3 of ")
                                    .arg(QStringLiteral(ZENTHORAL_VERSION))
                                    .arg(MainRepeats)
                                    .arg(AllowedCores());
    QTest::newRow("per press") << QStringLiteral("Per press: one press of \"Begin Processing\"");
    QTest::newRow("ProcTime") << QStringLiteral("  ProcTime (first completion)");
    QTest::newRow("scaling") << QStringLiteral("Scaling: presses at once");
    QTest::newRow("lone worker") << QStringLiteral("  lone worker");
    QTest::newRow("responsiveness") << QStringLiteral("Responsiveness: how late the UI thread's event loop");
    // Computed from this machine's cores: with 8 allowed, the row looked for is "  32 workers (4 x
    // cores)".
    QTest::newRow("four per core") << QStringLiteral("  %1 workers (4 x cores)").arg(4 * AllowedCores());
    QTest::newRow("priority") << QStringLiteral("The workers' priority: the same loads");
    QTest::newRow("lone worker at +0") << QStringLiteral("  lone worker at +0");
    QTest::newRow("start-up") << QStringLiteral("Start-up: the program against a bare Qt window");
    QTest::newRow("first paint") << QStringLiteral("  first paint, program / bare window");
    QTest::newRow("sums") << QStringLiteral("Every worker's sum was %1.").arg(ExpectedSum);
}

void TestBenchReport::tableShowsEverySection()
{
    QFETCH(QString, line);
    const QString& table = TableRun();
    QVERIFY2(table.contains(line), qPrintable(table));
}

void TestBenchReport::examplesShowARealRun_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("docs/BENCH.md") << QStringLiteral(ZENTHORAL_BENCH_MANUAL);
    QTest::newRow("manual page") << QStringLiteral(ZENTHORAL_MANPAGE);
}

// Every heading and row label of a table this build prints is in the document's example.
void TestBenchReport::examplesShowARealRun()
{
    QFETCH(QString, document);
    const QString& table = TableRun();
    // Without this an empty table would have no lines to look for, and both documents would pass.
    QVERIFY(!table.isEmpty());
    QString text = ReadText(document);
    // The manual page's example is in roff: unescape what the table uses.
    text.replace(QLatin1String("\\-"), QLatin1String("-")).replace(QLatin1String("\\(dq"), QLatin1String("\""));
    const QStringList example = Shape(text);
    // One direction only: the document may hold lines that this table does not, such as its
    // running text. A heading or label changed in the program must be changed in both documents,
    // or this fails.
    for (const QString& line : Shape(table))
        QVERIFY2(example.contains(line), qPrintable(QStringLiteral("not in the example: ") + line));
}

void TestBenchReport::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // on standard output for 0, on standard error otherwise
    // Asking for help or the version is a success and answers on standard output. The other rows
    // are mistakes in the command line, which end with 2 before a measurement is made.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: zenthoral-bench [options]";
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("zenthoral-bench " ZENTHORAL_VERSION "\n");
    // For words the program does not know, the message points to the help. For a known option with
    // a bad value, the rows below look for the option's name or the value at fault instead.
    const QString tryHelp = QStringLiteral("Try 'zenthoral-bench --help'");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << tryHelp;
    QTest::newRow("an argument") << QStringList{"press"} << 2 << tryHelp;
    QTest::newRow("no repeats") << QStringList{"--repeats=0"} << 2 << "--repeats";
    QTest::newRow("repeats not a number") << QStringList{"--repeats=many"} << 2 << "--repeats";
    QTest::newRow("unknown section") << QStringList{"--sections=press,speed"} << 2 << "unknown section 'speed'";
    QTest::newRow("no presses") << QStringList{"--presses=0"} << 2 << "--presses";
    QTest::newRow("presses not numbers") << QStringList{"--presses=1,x"} << 2 << "--presses";
    QTest::newRow("a press count twice") << QStringList{"--presses=2,1,2"} << 2 << "--presses names 2 more than once";
    QTest::newRow("cores not a list") << QStringList{"--cpus=first"} << 2 << "--cpus";
    QTest::newRow("cores backwards") << QStringList{"--cpus=3-1"} << 2 << "--cpus";
    QTest::newRow("throughput time not a number") << QStringList{"--throughput-seconds=long"} << 2 << "--throughput-seconds";
    // A number, but below the shortest time the program takes. The tests of this file use 0.2 and
    // 0.3 seconds, so shortening them further could run into this limit.
    QTest::newRow("throughput time too short") << QStringList{"--throughput-seconds=0.01"} << 2 << "--throughput-seconds";
    QTest::newRow("unknown format") << QStringList{"--format=xml"} << 2 << "formats";
    QTest::newRow("unknown file format") << QStringList{"--out-format=yaml"} << 2 << "formats";
}

void TestBenchReport::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const Outcome run = RunBench(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // The stream follows from the expected exit code, which has been compared just before.
    // Searching for a part of the text leaves the rest of the message free to change.
    const QString shown = QString::fromLocal8Bit(exitCode == 0 ? run.out : run.err);
    QVERIFY2(shown.contains(output), qPrintable(shown));
}

// Each count once, in order, each with as many samples as repeats asked for.
void TestBenchReport::pressCountsAreMeasuredFromTheFewestUp()
{
    // The counts are given in falling order on purpose: given as 1,2 the test could not tell
    // sorting from keeping the order of the command line.
    const Outcome run = RunBench({QStringLiteral("--presses=2,1"), QStringLiteral("--sections=scaling"),
                                  QStringLiteral("--repeats=2"), QStringLiteral("--format=json"), QStringLiteral("-q")});
    QCOMPARE(run.exitCode, 0);
    QStringList measured;
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    for (const QJsonValue& value : report.value(QStringLiteral("benchmarks")).toArray()) {
        const QJsonObject entry = value.toObject();
        // Keeps the first two parts of the name, the section and the case, and drops what follows
        // about how the time was taken.
        if (entry.value(QStringLiteral("run_type")).toString() == QLatin1String("iteration"))
            measured.append(entry.value(QStringLiteral("run_name")).toString().section(QLatin1Char('/'), 0, 1));
    }
    // The lone worker comes first although --presses does not name it, as the scaling ratios are
    // made with its time. The repeats of one case stand together and are not interleaved with
    // those of another.
    QCOMPARE(measured, (QStringList{"Scaling/LoneWorker", "Scaling/LoneWorker", "Scaling/Presses:1", "Scaling/Presses:1",
                                    "Scaling/Presses:2", "Scaling/Presses:2"}));
}

void TestBenchReport::pinningRunsOnTheCoresAskedFor()
{
    // Taken from the cores this process may use. A fixed number such as 0 could lie outside them,
    // in a container for example, and the program could then not be pinned to it.
    const int core = FirstAllowedCore();
    const Outcome run = RunBench({QStringLiteral("--cpus=%1").arg(core), QStringLiteral("--sections=press"),
                                  QStringLiteral("--repeats=1"), QStringLiteral("--format=json"), QStringLiteral("-q")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject context = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("context")).toObject();
    // The program has to report what it may use after pinning: a single core, and the list with
    // that core's number alone.
    QCOMPARE(context.value(QStringLiteral("cores_allowed")).toString(), QStringLiteral("1"));
    QCOMPARE(context.value(QStringLiteral("cpus")).toString(), QString::number(core));
}

// Google Benchmark's own comparison tool reads two reports and pairs their benchmarks.
void TestBenchReport::compareReadsTheReports()
{
    const QString compare = QStringLiteral("/usr/share/benchmark/compare.py");
    // The tool belongs to a separate package, so its absence skips the test rather than failing
    // it.
    if (!QFile::exists(compare))
        QSKIP("Google Benchmark's compare.py (libbenchmark-tools) is not installed");
    // The run against itself: what is checked is that the tool reads both and pairs their names.
    QFile otherJson(dir_.filePath(QStringLiteral("other.json")));
    QVERIFY(otherJson.open(QIODevice::WriteOnly));
    otherJson.write(main_.out);
    // Closed before the tool starts, since bytes still in the buffer would not be in the file the
    // other process reads.
    otherJson.close();
    const Outcome compared = Run(
        QStringLiteral("/usr/bin/python3"),
        {compare, QStringLiteral("benchmarks"), dir_.filePath(QStringLiteral("main.json")), otherJson.fileName()});
    QVERIFY2(compared.exitCode == 0, compared.err.constData());
    const QString table = QString::fromUtf8(compared.out);
    // The p-value's row is worked out from the samples of both reports, so it appears only once
    // the tool has paired them; the median's row alone would say less.
    for (const char* paired : {"Press/process_time/manual_time_median", "Lag/Workers:100/process_time/manual_time_pvalue"})
        QVERIFY2(table.contains(QLatin1String(paired)), qPrintable(table));
}

void TestBenchReport::expectedSumIsTheIndependentCount()
{
    // The other tests take ExpectedSum as given, and the program is measured against the same
    // constant. Here it is held against a count made by a separate function over the same
    // 2,000,000 steps, so a wrong constant cannot confirm itself. The cast makes both sides one
    // type, as QCOMPARE requires.
    QCOMPARE(CountSineAboveHalf(2'000'000).count, std::int64_t(ExpectedSum));
}

// No window is opened in this process: the programs it starts are separate, and the table is
// rendered as text. A main function without a GUI application therefore lets the test itself start
// without a display.
QTEST_GUILESS_MAIN(TestBenchReport)
#include "tst_benchreport.moc"
