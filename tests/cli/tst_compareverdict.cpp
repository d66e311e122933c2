// The comparison's verdict and its words, its JSON and Markdown, and a saved report rendered again: in
// process on the small compare fixtures, and the real companion where a run's own output is the measure.
#include "BenchProcess.h"

#include "cli/compare/CompareRender.h"
#include "cli/compare/CompareVerdict.h"
#include "cli/compare/Comparison.h"
#include "cli/report/ReportFormat.h"
#include "cli/writers/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

namespace {

// Text that is not JSON, or whose top level is an array, gives an empty object instead of an
// error: bad input shows only later, as values that are missing.
QJsonObject Parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Every time of the report `factor` times as long, and each rate as many times fewer: the same program
// made that much slower (above 1) or faster (below 1).
QJsonObject Scaled(QJsonObject report, double factor)
{
    // Qt's JSON values are copies, not views into the report, so the changed entry goes back into
    // the array and the array back into the report. Without either step the change would be lost.
    QJsonArray benchmarks = report.value(QStringLiteral("benchmarks")).toArray();
    for (qsizetype index = 0; index < benchmarks.size(); ++index) {
        QJsonObject entry = benchmarks[index].toObject();
        // keys() returns a list of its own, so replacing values inside the loop does not disturb
        // the walk.
        for (const QString& key : entry.keys()) {
            // With a factor of 1/10.4 a time of 10.4 becomes 1, and a rate of 14.19 sums per
            // second becomes about 147.6. The factor must not be 0, since rates are divided by it,
            // and any other field is left as it was.
            if (key == QLatin1String("real_time") || key == QLatin1String("cpu_time") || key.endsWith(QLatin1String("_ms")))
                entry.insert(key, entry.value(key).toDouble() * factor);
            else if (key == QLatin1String("sums_per_second"))
                entry.insert(key, entry.value(key).toDouble() / factor);
        }
        benchmarks[index] = entry;
    }
    report.insert(QStringLiteral("benchmarks"), benchmarks);
    return report;
}

// The report's first repeat of each measurement alone, as a run of --repeats=1 writes it.
QJsonObject OneRepeat(QJsonObject report)
{
    // An entry without a repetition_index reads as index 0 and is kept too. The context's repeats
    // is rewritten along with the entries, as a string, so that the report's own count agrees with
    // what is left in it.
    QJsonArray kept;
    for (const QJsonValue& entry : report.value(QStringLiteral("benchmarks")).toArray())
        if (entry.toObject().value(QStringLiteral("repetition_index")).toInt() == 0)
            kept.append(entry);
    report.insert(QStringLiteral("benchmarks"), kept);
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    context.insert(QStringLiteral("repeats"), QStringLiteral("1"));
    report.insert(QStringLiteral("context"), context);
    return report;
}

// Sets one key of the report's context, adding it or replacing its value. The report comes in by
// value, so the caller's stays as it was and one parsed fixture can serve for several variants.
QJsonObject WithContext(QJsonObject report, const QString& key, const QString& value)
{
    QJsonObject context = report.value(QStringLiteral("context")).toObject();
    context.insert(key, value);
    report.insert(QStringLiteral("context"), context);
    return report;
}

} // namespace

// initTestCase fills a temporary folder with the fixtures and their variants and makes it the
// working directory; the tests after it name files by bare name. Most load and compare those files
// in process through Compared. Others start the program and hold its output, messages and exit
// code against fixed text or against what the same functions render in process. The tests share
// the COLUMNS variable and the folder, so one that changes either must leave the fixtures and the
// width as it found them.
class CompareVerdictTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The runs of these files in the test's folder, compared as compare does; named as a user names them.
    std::vector<ComparedRun> Compared(const QStringList& files)
    {
        // The names are resolved against the working directory, so this works only once
        // initTestCase has changed to the folder. A file that fails to load ends the whole test
        // program: QVERIFY returns without a value and cannot be used in a function that returns
        // one.
        QString error;
        auto runs = LoadRuns(files, &error);
        if (!runs)
            qFatal("%s", qPrintable(error));
        CompareRuns(*runs);
        return *runs;
    }

    // What the program should print for these files and failed hosts, rendered in process, so that
    // a test can compare the two byte for byte.
    QByteArray CompareJsonOf(const QStringList& files, const std::vector<FailedHost>& failed)
    {
        CompareExtras extras;
        extras.failed = failed;
        return RenderComparison(CompareFormat::Json, Compared(files), extras);
    }

    // A failed QVERIFY here marks the running test as failed but returns only from this helper;
    // the caller goes on to its next line.
    void Write(const QString& name, const QJsonObject& report)
    {
        QVERIFY(WriteFileBytes(dir_.filePath(name), QJsonDocument(report).toJson()));
    }

private slots:
    // The fixtures and the reports made of them, in one folder that the test works in, so that the verdict
    // names each file as a user typing its name would see it.
    void initTestCase()
    {
        // Wide enough that no verdict line wraps: the rows compare each line whole.
        qputenv("COLUMNS", "1000");
        // The order matters from here on: the variants are made from the copied quiet.json, and
        // the working directory changes last, which is why the steps before it use full paths
        // through dir_. If a check fails here, Qt Test runs none of the other tests.
        QVERIFY(dir_.isValid());
        for (const QString& name : QDir(QStringLiteral(COMPARE_FIXTURES)).entryList({QStringLiteral("*.json")}))
            QVERIFY(QFile::copy(QStringLiteral(COMPARE_FIXTURES "/") + name, dir_.filePath(name)));
        const QJsonObject quiet = Parse(FileBytes(dir_.filePath(QStringLiteral("quiet.json"))));
        // Times divided by 10.4 and rates multiplied by it, so the change is far beyond twice and
        // has to be worded as a factor, "10.4 × faster", not as a percentage.
        Write(QStringLiteral("tenfold.json"), Scaled(quiet, 1 / 10.4));
        Write(QStringLiteral("one-repeat.json"), OneRepeat(quiet));
        // The measurements stay identical and only the version differs, so a refusal to judge this
        // file can come from nothing but its context.
        Write(QStringLiteral("other-version.json"),
              WithContext(quiet, QStringLiteral("zenthoral_version"), QStringLiteral("0.9.0")));
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // One line a headline figure: which way, how far and the p-value; or why nothing can be judged, naming
    // the file.
    void verdictLines_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("lines");
        // The first file is the base and the change is told of the second. Per core, 11.82 sums/s
        // against 14.19 is a ratio of 0.833, so 16.7 % slower.
        QTest::newRow("slower") << QStringList{"quiet.json", "slower.json"}
                                << QStringList{"slower.json is 16.7 % slower per core than quiet.json (p = 0.0004)",
                                               "slower.json is 16.7 % slower on the whole machine (8 workers, 2 presses) "
                                               "than quiet.json (p = 0.0004)",
                                               "slower.json's UI thread lag p99 (100 workers) is 20.0 % higher than "
                                               "quiet.json's (p = 0.0004)"};
        // The same two files the other way round give other percentages, because the base changes:
        // 14.19 / 11.82 is 1.20, so 20.0 % faster, and the lag that was 20.0 % higher is now 1 /
        // 1.2 of its base, 16.7 % lower.
        QTest::newRow("faster") << QStringList{"slower.json", "quiet.json"}
                                << QStringList{"quiet.json is 20.0 % faster per core than slower.json (p = 0.0004)",
                                               "quiet.json is 20.0 % faster on the whole machine (8 workers, 2 presses) "
                                               "than slower.json (p = 0.0004)",
                                               "quiet.json's UI thread lag p99 (100 workers) is 16.7 % lower than "
                                               "slower.json's (p = 0.0004)"};
        QTest::newRow("tenfold") << QStringList{"quiet.json", "tenfold.json"}
                                 << QStringList{"tenfold.json is 10.4 \u00d7 faster per core than quiet.json (p = 0.0004)",
                                                "tenfold.json is 10.4 \u00d7 faster on the whole machine (8 workers, 2 "
                                                "presses) than quiet.json (p = 0.0004)",
                                                "tenfold.json's UI thread lag p99 (100 workers) is 10.4 \u00d7 lower than "
                                                "quiet.json's (p = 0.0004)"};
        // Only the per core line is given here; verdictLines compares as many lines as a row
        // lists, so any lines after it are not checked.
        QTest::newRow("within noise") << QStringList{"quiet.json", "same.json"}
                                      << QStringList{"same.json is 0.9 % slower per core than quiet.json, within noise "
                                                     "(p = 0.2164)"};
        QTest::newRow("busy") << QStringList{"quiet.json", "busy.json"}
                              << QStringList{"cannot judge: busy.json was measured beside busy neighbours (2 of 8 "
                                             "measurements)"};
        // The same complaint as the row above with the files swapped: the busy run is the one
        // named, whether it is the base or the run compared with it.
        QTest::newRow("busy base") << QStringList{"busy.json", "quiet.json"}
                                   << QStringList{"cannot judge: busy.json was measured beside busy neighbours (2 of 8 "
                                                  "measurements)"};
        QTest::newRow("not comparable") << QStringList{"quiet.json", "other-version.json"}
                                        << QStringList{"cannot judge: other-version.json: another program version "
                                                       "(0.9.0; the first run's 1.0.0)"};
        // With 3 against 3 repeats there are 20 ways to split the six ranks, so the smallest
        // two-sided p of an exact U test is 2 / 20 = 0.1. Even a complete separation cannot get
        // below 0.05, hence "not tested" and no p-value.
        QTest::newRow("not tested") << QStringList{"three.json", "slower-three.json"}
                                    << QStringList{"slower-three.json is 16.7 % slower per core than three.json, not "
                                                   "tested (3 vs 3 repeats): the U test cannot reach p < 0.05 with so few"};
        // one-repeat.json (quiet.json's first repeats) is ranked first, but with one repeat cannot be judged:
        // the fastest named is slower.json.
        QTest::newRow("three runs, the fastest not comparable")
            << QStringList{"slower.json", "one-repeat.json", "busy.json"}
            << QStringList{
                   "fastest per core: slower.json (11.82 sums/s); fastest on the whole machine: slower.json "
                   "(55.78 sums/s, 8 workers)",
                   "cannot judge 2 of 3 runs against slower.json (the runs table says why): one-repeat.json, busy.json"};
        QTest::newRow("alone") << QStringList{"quiet.json"}
                               << QStringList{"cannot judge: quiet.json alone, with nothing to compare it with"};
        // The base is the first file given, not the fastest: quiet.json is named fastest, yet
        // busy.json is reported as not judged against slower.json.
        QTest::newRow("three runs") << QStringList{"slower.json", "quiet.json", "busy.json"}
                                    << QStringList{"fastest per core: quiet.json (14.19 sums/s); fastest on the whole "
                                                   "machine: quiet.json (66.94 sums/s, 8 workers)",
                                                   "cannot judge 1 of 3 runs against slower.json (the runs table says "
                                                   "why): busy.json"};
    }

    // At a terminal's width the whole text fits it: the verdict and the notes wrap, the tables lay out anew.
    void textFitsTheWidth_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("columns");
        // Three sets of files at three widths make nine rows. The width is part of the row's name
        // because Qt Test reports a failure by that name.
        for (const int columns : {80, 100, 200}) {
            QTest::addRow("two runs at %d", columns) << QStringList{"quiet.json", "slower.json"} << columns;
            QTest::addRow("busy beside quiet at %d", columns) << QStringList{"quiet.json", "busy.json"} << columns;
            QTest::addRow("four runs at %d", columns)
                << QStringList{"quiet.json", "slower.json", "busy.json", "tokyo.json"} << columns;
        }
    }

    void textFitsTheWidth()
    {
        QFETCH(QStringList, files);
        QFETCH(int, columns);
        // The width is read from the environment, which outlives this test. The guard puts 1000
        // back even when a QVERIFY returns early; without it the later tests that compare whole
        // verdict lines would meet wrapped ones.
        qputenv("COLUMNS", QByteArray::number(columns));
        const auto restore = qScopeGuard([] { qputenv("COLUMNS", "1000"); });
        const QString text = QString::fromUtf8(RenderComparison(CompareFormat::Table, Compared(files), {}));
        QVERIFY(text.startsWith(QLatin1String("Verdict: ")));
        for (const QString& line : text.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= columns, qPrintable(QStringLiteral("%1 columns: \"%2\"").arg(columns).arg(line)));
    }

    // The lines given are the verdict's first; the text, the Markdown and the page begin with them, before
    // any table.
    void verdictLines()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, lines);
        const std::vector<ComparedRun> runs = Compared(files);
        const QStringList verdict = VerdictLines(runs);
        // mid() gives fewer lines when the verdict is shorter than expected, so a missing line
        // fails the comparison instead of reading past the end. Extra lines at the end are
        // allowed.
        QCOMPARE(verdict.mid(0, lines.size()), lines);
        const QString text = QString::fromUtf8(RenderComparison(CompareFormat::Table, runs, {}));
        // The newline is part of what is expected, so the first line has to end exactly there.
        // That holds only at the wide COLUMNS set in initTestCase.
        QVERIFY2(text.startsWith(QStringLiteral("Verdict: ") + lines.front() + QLatin1Char('\n')), qPrintable(text));
        const QString markdown = QString::fromUtf8(RenderComparison(CompareFormat::Markdown, runs, {}));
        // The first bar marks the start of the first table, so no verdict line used here may
        // contain one. Without any table indexOf gives -1 and the check fails, as it does for the
        // page below.
        QVERIFY2(markdown.indexOf(lines.front()) >= 0 && markdown.indexOf(lines.front()) < markdown.indexOf(QLatin1Char('|')),
                 qPrintable(markdown));
        const QString page = QString::fromUtf8(RenderComparison(CompareFormat::Html, runs, {}));
        const qsizetype verdictAt = page.indexOf(QStringLiteral("id=\"verdict\""));
        QVERIFY(verdictAt > 0);
        QVERIFY(verdictAt < page.indexOf(QStringLiteral("<table")));
    }

    // The direction column: "not tested" where the repeats could never have shown a change, "within noise"
    // only where they could and did not; the change column a factor beyond twice.
    void differenceWords_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("direction");
        // The sign follows the figure itself: sums per core fall by 16.7 %, so the change is
        // negative. The direction says that three repeats a side are too few to test, whatever the
        // size of the change.
        QTest::newRow("3 vs 3 repeats") << QStringList{"three.json", "slower-three.json"} << "per core"
                                        << "-16.7 %"
                                        << "not tested (3 vs 3 repeats)";
        // Nine against three repeats allow 220 splits of the ranks, so an exact p could go as low
        // as 2 / 220, about 0.009. A change could have been shown, and so +0.3 % counts as "within
        // noise" and not as "not tested".
        QTest::newRow("9 vs 3 repeats: tested") << QStringList{"quiet.json", "three.json"} << "per core"
                                                << "+0.3 %"
                                                << "better, within noise";
        QTest::newRow("tenfold sums") << QStringList{"quiet.json", "tenfold.json"} << "per core"
                                      << "10.4 \u00d7 faster"
                                      << "better";
        // For a time less is better, so a median 10.4 times smaller is worded as "faster", the
        // same as a rate 10.4 times larger. The lag below keeps "lower" as its word, but is judged
        // "better" all the same.
        QTest::newRow("tenfold time") << QStringList{"quiet.json", "tenfold.json"} << "ProcTime"
                                      << "10.4 \u00d7 faster"
                                      << "better";
        QTest::newRow("tenfold lag") << QStringList{"quiet.json", "tenfold.json"} << "UI thread's lag p99"
                                     << "10.4 \u00d7 lower"
                                     << "better";
        // A factor is written as a number above 1 in both directions: a rate that falls to 1 /
        // 10.4 of its base reads "10.4 × slower", and only the word and the direction column tell
        // which way it went.
        QTest::newRow("tenfold slower") << QStringList{"tenfold.json", "quiet.json"} << "whole machine"
                                        << "10.4 \u00d7 slower"
                                        << "worse";
        QTest::newRow("within twice") << QStringList{"slower.json", "quiet.json"} << "per core"
                                      << "+20.0 %"
                                      << "better";
    }

    // Checks one row of the change table, found by how its first cell begins; the first match is
    // taken, so a row's figure must begin no earlier row than the one meant.
    void differenceWords()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, figure);
        QFETCH(QString, change);
        QFETCH(QString, direction);
        const std::vector<QStringList> rows = DifferenceRows(Compared(files));
        // There must be a row besides the headings, which also makes the search from begin() + 1
        // valid. The columns are found by heading, so they may move without breaking this test,
        // but not be renamed.
        QVERIFY(rows.size() > 1);
        const qsizetype changeColumn = rows.front().indexOf(QStringLiteral("change"));
        const qsizetype directionColumn = rows.front().indexOf(QStringLiteral("better or worse"));
        const auto row = std::find_if(rows.begin() + 1, rows.end(),
                                      [&](const QStringList& cells) { return cells.front().startsWith(figure); });
        QVERIFY2(row != rows.end(), qPrintable(figure));
        QCOMPARE((*row)[changeColumn], change);
        QCOMPARE((*row)[directionColumn], direction);
    }

    // "Whole machine" in the runs table is each run's best press count: the cell says at how many workers,
    // so that it is not read as the change table's figure at another count.
    void wholeMachineNamesItsWorkers()
    {
        // Row 0 holds the headings, so rows[1] is the first run listed, here quiet.json. Its 66.94
        // at 8 workers is the same figure the verdict gives for the fastest whole machine.
        const std::vector<QStringList> rows = ComparisonRows(Compared({"quiet.json", "slower.json"}), RowOrder::Ranked);
        const qsizetype column = rows.front().indexOf(QStringLiteral("whole machine at its best press count, sums/s"));
        QVERIFY(column > 0);
        QCOMPARE(rows[1][column], QStringLiteral("66.94 (8 workers)"));
    }

    // Strict JSON (no NaN, C locale) a script reads: the verdict, and every compared figure with both
    // medians, the change, its direction and p.
    void comparisonAsJson()
    {
        const std::vector<ComparedRun> runs = Compared({"three.json", "slower-three.json"});
        const QByteArray json = RenderComparison(CompareFormat::Json, runs, {});
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        // The parser already refuses a bare NaN or infinity. The search in the bytes also catches
        // one written as a string, which means that no word in this output may contain "nan" or
        // "inf".
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(!json.contains("nan") && !json.contains("inf"));
        const QJsonObject comparison = document.object();
        QCOMPARE(comparison.value(QStringLiteral("verdict")).toArray().first().toString(), VerdictLines(runs).first());
        QCOMPARE(comparison.value(QStringLiteral("runs")).toArray().size(), 2);
        const QJsonArray differences = comparison.value(QStringLiteral("differences")).toArray();
        // The expected figures come straight from CompareTwo on the same two reports, and the JSON
        // must list them in the same order, since entries are matched by index.
        const std::vector<Difference> compared = CompareTwo(runs[0].report, runs[1].report);
        QCOMPARE(differences.size(), qsizetype(compared.size()));
        for (qsizetype index = 0; index < differences.size(); ++index) {
            const QJsonObject difference = differences[index].toObject();
            const Difference& expected = compared[std::size_t(index)];
            QCOMPARE(difference.value(QStringLiteral("figure")).toString(), expected.figure);
            QCOMPARE(difference.value(QStringLiteral("first_median")).toDouble(), expected.firstMedian);
            QCOMPARE(difference.value(QStringLiteral("second_median")).toDouble(), expected.secondMedian);
            QCOMPARE(difference.value(QStringLiteral("direction")).toString(), Direction(expected));
            QVERIFY(difference.value(QStringLiteral("change_percent")).isDouble());
            QCOMPARE(difference.value(QStringLiteral("p_value")).toDouble(), expected.pValue);
            QCOMPARE(difference.value(QStringLiteral("tested")).toBool(), false); // 3 vs 3 repeats
        }
        QCOMPARE(differences.first().toObject().value(QStringLiteral("headline")).toString(), QStringLiteral("per_core"));
    }

    // The gate's standard error begins with the verdict, its reasons after it.
    void gateSaysTheVerdictFirst_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("exitCode");
        // The limit is 5 %. A drop of 16.7 % is a regression and exits with 1; runs that cannot be
        // judged, busy or with too few repeats, exit with 2, so a script can tell them from a
        // pass; a faster run exits with 0.
        QTest::newRow("regressed") << QStringList{"quiet.json", "slower.json"} << 1;
        QTest::newRow("busy") << QStringList{"quiet.json", "busy.json"} << 2;
        QTest::newRow("not tested") << QStringList{"three.json", "slower-three.json"} << 2;
        QTest::newRow("no regression") << QStringList{"slower.json", "quiet.json"} << 0;
    }

    // Compares the program's standard error with VerdictLines computed in process. Both are given
    // the same bare file names, as the names are part of the lines.
    void gateSaysTheVerdictFirst()
    {
        QFETCH(QStringList, files);
        QFETCH(int, exitCode);
        const Outcome gate = RunBench(QStringList{"compare"} + files + QStringList{"--fail-on-regression=5"});
        QCOMPARE(gate.exitCode, exitCode);
        const QStringList verdict = VerdictLines(Compared(files));
        const QStringList lines = QString::fromUtf8(gate.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Checked before the loop, which indexes lines by the verdict's length. The gate's own
        // reasons may follow, so more lines are fine.
        QVERIFY(lines.size() >= verdict.size());
        for (qsizetype index = 0; index < verdict.size(); ++index)
            QCOMPARE(lines[index], QStringLiteral("zenthoral-bench: verdict: ") + verdict[index]);
    }

    // The JSON compare writes is the same under a locale that writes 16,7 for 16.7: numbers and words in
    // the C locale. Where the system has no such locale the check still runs, in the C locale alone.
    void comparisonJsonWhateverTheLocale()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides LANG and the other LC_ variables, so this one is enough. It is set in
        // the child's environment alone; the test program keeps its own locale.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        const Outcome compare = Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM),
                                    {"compare", "quiet.json", "slower.json", "--format=json", "--failed-host=far: unreachable"},
                                    environment);
        QVERIFY2(compare.exitCode == 0, compare.err.constData());
        QCOMPARE(compare.out,
                 CompareJsonOf({"quiet.json", "slower.json"}, {{QStringLiteral("far"), QStringLiteral("unreachable")}}));
        const QJsonObject comparison = Parse(compare.out);
        // Equal bytes would not be enough if both sides wrote a comma, so the text with 16.7 is
        // also checked against a literal.
        QCOMPARE(comparison.value(QStringLiteral("verdict")).toArray().first().toString(),
                 QStringLiteral("slower.json is 16.7 % slower per core than quiet.json (p = 0.0004)"));
        QCOMPARE(comparison.value(QStringLiteral("failed_hosts"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("name"))
                     .toString(),
                 QStringLiteral("far"));
    }

    // A table GitHub renders: header, a rule of as many cells, rows of as many; a bar in a cell escaped.
    void comparisonAsMarkdown()
    {
        const QString markdown = QString::fromUtf8(
            RenderComparison(CompareFormat::Markdown, Compared({"quiet.json", "slower.json"}), {}));
        const QStringList lines = markdown.split(QLatin1Char('\n'));
        int tables = 0;
        for (qsizetype index = 0; index < lines.size(); ++index) {
            // Only a table's first line gets past this: lines outside a table are skipped, and so
            // are those that follow another line beginning with a bar.
            if (!lines[index].startsWith(QLatin1Char('|')) || (index > 0 && lines[index - 1].startsWith(QLatin1Char('|'))))
                continue;
            ++tables;
            // Cells split at bars that are not escaped.
            const auto cells = [](const QString& line) {
                // The lookbehind keeps an escaped bar inside its cell. The bars at both ends add
                // an empty piece each, so "| a | b |" counts as 4; as every line is counted the
                // same way, the comparisons still hold.
                return line.split(QRegularExpression(QStringLiteral("(?<!\\\\)\\|"))).size();
            };
            // The rule under the header must be three dashes a cell with a space on each side and
            // optional colons for alignment: "| --- | ---: |" matches, "|---|---|" does not. A
            // header on the last line fails here before lines[index + 1] is read.
            QVERIFY2(index + 1 < lines.size()
                         && QRegularExpression(QStringLiteral("^\\|( :?---:? \\|)+$")).match(lines[index + 1]).hasMatch(),
                     qPrintable(markdown));
            const qsizetype columns = cells(lines[index]);
            QCOMPARE(cells(lines[index + 1]), columns);
            for (qsizetype row = index + 2; row < lines.size() && lines[row].startsWith(QLatin1Char('|')); ++row)
                QCOMPARE(cells(lines[row]), columns);
        }
        // Also keeps the loop from passing on a text in which it found no table at all.
        QCOMPARE(tables, 2); // the runs and the differences
    }

    // compare --format writes each form to standard output, and --out takes its form from --out-format or
    // the file's name.
    void compareFormats_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("outStart");
        QTest::addColumn<QString>("fileStart");
        QTest::newRow("json out") << QStringList{"--format=json"} << "{" << QString();
        QTest::newRow("markdown out") << QStringList{"--format=markdown"} << "## zenthoral-bench compare" << QString();
        QTest::newRow("html out") << QStringList{"--format=html"} << "<!DOCTYPE html>" << QString();
        // With --out the file gets the format and standard output still gets the text, so these
        // rows expect a start for each. Rows without --out leave the file's start empty.
        QTest::newRow("file by name") << QStringList{"--out=c.md"} << "Verdict: "
                                      << "## zenthoral-bench compare";
        QTest::newRow("file by --out-format") << QStringList{"--out=c.out", "--out-format=json"} << "Verdict: "
                                              << "{";
        // An ending that names no format is not an error: the file is written as HTML.
        QTest::newRow("file of no known name") << QStringList{"--out=c.page"} << "Verdict: "
                                               << "<!DOCTYPE html>";
    }

    void compareFormats()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, outStart);
        QFETCH(QString, fileStart);
        // A c.md left from before could pass for this run's output. remove() returning false
        // because there is none is fine, so its result is not checked.
        QFile::remove(QStringLiteral("c.md"));
        const Outcome compare = RunBench(QStringList{"compare", "quiet.json", "slower.json"} + arguments);
        QVERIFY2(compare.exitCode == 0, compare.err.constData());
        QVERIFY2(compare.out.startsWith(outStart.toUtf8()), compare.out.left(200).constData());
        // "--out=" has 6 characters, so "--out=c.md" gives "c.md". Only the first argument is
        // looked at, so a row has to put --out before --out-format.
        const QString file = arguments.first().startsWith(QLatin1String("--out=")) ? arguments.first().mid(6) : QString();
        if (!file.isEmpty())
            QVERIFY(FileBytes(file).startsWith(fileStart.toUtf8()));
    }

    void refusesContradictoryFormats_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The two commands take different formats: compare knows markdown but not csv, while
        // report knows csv but not markdown, as the last row of reportRefuses_data shows.
        QTest::newRow("unknown format") << QStringList{"--format=csv"}
                                        << "--format=csv: the formats are table, json, markdown and html";
        QTest::newRow("name and format disagree")
            << QStringList{"--out=c.json", "--out-format=html"} << "--out=c.json is named for json";
        QTest::newRow("out format without out") << QStringList{"--out-format=json"} << "no --out is named";
    }

    // A refusal is exit code 2, a message on standard error that names the problem, and nothing on
    // standard output, so that a script reading the output never takes half a result for a whole
    // one.
    void refusesContradictoryFormats()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Outcome compare = RunBench(QStringList{"compare", "quiet.json", "slower.json"} + arguments);
        QCOMPARE(compare.exitCode, 2);
        QVERIFY2(compare.err.contains(message.toUtf8()), compare.err.constData());
        QVERIFY(compare.out.isEmpty());
    }

    // report FILE gives what the run that wrote FILE gave: the same bytes on standard output and in --out,
    // for every format. The run is a real one of the companion, as short as it gets.
    void reportAsTheRunDid_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("table") << "table";
        QTest::newRow("csv") << "csv";
        QTest::newRow("html") << "html";
    }

    void reportAsTheRunDid()
    {
        QFETCH(QString, format);
        // Each format has a saved report of its own name, so that no row reads the run of another.
        // The run writes its JSON there and prints the row's format, and that print is what the
        // later report must reproduce.
        const QString saved = dir_.filePath(QStringLiteral("run-%1.json").arg(format));
        const Outcome run = RunBench({"--repeats=1", "--sections=press", "--quiet", "--format=" + format, "--out=" + saved});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(!run.out.isEmpty());
        const Outcome again = RunBench({"report", saved, "--format=" + format});
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QVERIFY2(again.err.isEmpty(), again.err.constData());
        QCOMPARE(again.out, run.out);
        // The form of this file comes from its name alone, since no --format is given. "table" is
        // not a file ending, so its file is named .txt.
        const QString file = dir_.filePath(
            QStringLiteral("again.%1").arg(format == QLatin1String("table") ? QStringLiteral("txt") : format));
        const Outcome filed = RunBench({"report", saved, "--out=" + file});
        QVERIFY2(filed.exitCode == 0, filed.err.constData());
        QCOMPARE(FileBytes(file), run.out);
    }

    // On a fixture: each format as the run's road renders it, the JSON the very file read.
    void reportOfAFixture_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* format : {"table", "json", "csv", "html"})
            QTest::newRow(format) << QString::fromLatin1(format);
    }

    void reportOfAFixture()
    {
        QFETCH(QString, format);
        const QByteArray json = FileBytes(QStringLiteral("quiet.json"));
        QString error;
        // The format is dereferenced unchecked, so every name in the rows above must be one that
        // ParseReportFormat knows.
        const auto expected = RenderReport(json, *ParseReportFormat(format.toStdString()), &error);
        QVERIFY2(expected, qPrintable(error));
        const Outcome report = RunBench({"report", "quiet.json", "--format=" + format});
        QVERIFY2(report.exitCode == 0, report.err.constData());
        QCOMPARE(report.out, *expected);
        // For JSON the output must also equal the file itself, byte for byte. Parsing and writing
        // it again could change spacing or key order, and the comparison above would miss that if
        // both sides did the same.
        if (format == QLatin1String("json"))
            QCOMPARE(report.out, json);
    }

    void reportRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{} << "report takes one JSON report (0 given)";
        QTest::newRow("two files") << QStringList{"quiet.json", "same.json"} << "report takes one JSON report (2 given)";
        QTest::newRow("missing") << QStringList{"missing.json"} << "cannot read missing.json";
        QTest::newRow("not a report") << QStringList{"make_fixtures.py"} << "make_fixtures.py: ";
        // Here --out names the file being read. The command must refuse, or the report would be
        // overwritten by its own rendering.
        QTest::newRow("over its input") << QStringList{"quiet.json", "--out=quiet.json"} << "quiet.json";
        QTest::newRow("bad format") << QStringList{"quiet.json", "--format=markdown"}
                                    << "the formats are table, json, csv and html";
    }

    void reportRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Read before and compared after the command in every row: a refusal must leave the input
        // as it was, which matters most where --out points at it.
        const QByteArray before = FileBytes(QStringLiteral("quiet.json"));
        const Outcome report = RunBench(QStringList{"report"} + arguments);
        QCOMPARE(report.exitCode, 2);
        QVERIFY2(report.err.startsWith("zenthoral-bench: ") && report.err.contains(message.toUtf8()), report.err.constData());
        QVERIFY(report.out.isEmpty());
        QCOMPARE(FileBytes(QStringLiteral("quiet.json")), before);
    }
};

// The test class is declared in this .cpp and not in a header, so the moc output for it has to be
// included after the class; without that include its meta-object would be undefined when linking.
QTEST_MAIN(CompareVerdictTest)
#include "tst_compareverdict.moc"
