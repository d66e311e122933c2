// The one report model read from small reports of real runs (fixtures/): what it holds, the verdict it gives
// the person who ran it, the rows each section shows, and what it refuses in a report from elsewhere. The
// table and the page render the same rows, so every row label and cell is checked in both.

#include "cli/report/EngineeringTargets.h"
#include "cli/report/ReportSections.h"
#include "cli/report/ReportVerdict.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(ZENTHORAL_FIXTURES "/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

RunReport Read(const QString& name)
{
    QString error;
    const auto report = RunReport::Parse(Fixture(name), &error);
    if (!report)
        qFatal("the fixture %s does not read: %s", qPrintable(name), qPrintable(error));
    return *report;
}

using Standing = Finding::Standing;
using Standings = QList<int>; // the verdict's findings, in order: sums, smooth, answers, scales

Standings StandingsOf(const Verdict& verdict)
{
    Standings standings;
    for (const Finding& finding : verdict.findings)
        standings << int(finding.standing);
    return standings;
}

const SectionRows* SectionOf(const std::vector<SectionRows>& sections, const QString& id)
{
    for (const SectionRows& section : sections)
        if (section.id == id)
            return &section;
    return nullptr;
}

// A number as Google Benchmark writes it into JSON, NaN and the infinities too.
QString Written(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(value, 'g', 17);
}

// A report of one measurement on `cores` cores: each repeat's fields (a time of 10 ms unless they give
// real_time), then the file's aggregates as given ("median" -> fields).
QByteArray SmallReport(const QString& name, const QStringList& repeatFields, const QString& repeats,
                       const std::vector<std::pair<QString, QString>>& aggregates = {}, int cores = 2)
{
    QStringList entries;
    for (qsizetype index = 0; index < repeatFields.size(); ++index)
        entries << QStringLiteral("{\"run_name\": \"%1/process_time/manual_time\", \"run_type\": \"iteration\", "
                                  "\"repetition_index\": %2, \"time_unit\": \"ms\", %3}")
                       .arg(name)
                       .arg(index)
                       .arg(repeatFields[index].contains(QLatin1String("real_time"))
                                ? repeatFields[index]
                                : QStringLiteral("\"real_time\": 10, ") + repeatFields[index]);
    for (const auto& [aggregate, fields] : aggregates)
        entries << QStringLiteral("{\"run_name\": \"%1/process_time/manual_time\", \"run_type\": \"aggregate\", "
                                  "\"aggregate_name\": \"%2\", \"time_unit\": \"ms\", %3}")
                       .arg(name, aggregate, fields);
    const QString context = QStringLiteral(
                                "\"zenthoral_version\": \"1.0.0\", \"report_format\": \"1\", \"host_name\": \"fixture-host\", "
                                "\"cores_allowed\": \"%1\", \"cores_online\": \"%1\"%2")
                                .arg(cores)
                                .arg(repeats.isEmpty() ? QString() : QStringLiteral(", \"repeats\": \"%1\"").arg(repeats));
    return QStringLiteral("{\"context\": {%1}, \"benchmarks\": [%2]}")
        .arg(context, entries.join(QStringLiteral(",\n")))
        .toUtf8();
}

RunReport ReadText(const QByteArray& text)
{
    QString error;
    const auto report = RunReport::Parse(text, &error);
    if (!report)
        qFatal("the report does not read: %s", qPrintable(error));
    return *report;
}

// A one-repeat report of the given entries (Measured, Failed) on two cores.
QByteArray EntriesReport(const QStringList& entries)
{
    return QStringLiteral(
               "{\"context\": {\"zenthoral_version\": \"1.0.0\", \"report_format\": \"1\", \"host_name\": \"fixture-host\", "
               "\"cores_allowed\": \"2\", \"cores_online\": \"2\", \"repeats\": \"1\", "
               "\"expected_sum\": \"1332384\"}, \"benchmarks\": [%1]}")
        .arg(entries.join(QStringLiteral(",\n")))
        .toUtf8();
}

QString Measured(const QString& name, const QString& fields)
{
    return QStringLiteral("{\"run_name\": \"%1/process_time/manual_time\", \"run_type\": \"iteration\", "
                          "\"repetition_index\": 0, \"time_unit\": \"ms\", \"real_time\": 10, %2}")
        .arg(name, fields);
}

// A failed repeat with its error's kind as the run names it; none as an earlier version wrote it.
QString Failed(const QString& name, const QString& message, const QString& kind)
{
    return QStringLiteral("{\"run_name\": \"%1/process_time/manual_time\", \"run_type\": \"iteration\", "
                          "\"repetition_index\": 0, \"time_unit\": \"ms\", \"real_time\": 0, "
                          "\"error_occurred\": true, \"error_message\": \"%2\"%3}")
        .arg(name, message, kind.isEmpty() ? QString() : QStringLiteral(", \"error_kind\": \"%1\"").arg(kind));
}

// The field of a figure: the time is the repeat's real_time.
QString Field(const QString& figure)
{
    return figure == QLatin1String("time") ? QStringLiteral("real_time") : figure;
}

} // namespace

class TestReportModel : public QObject {
    Q_OBJECT

private slots:
    void model_data();
    void model();
    void verdict_data();
    void verdict();
    void sectionRows_data();
    void sectionRows();
    void rowsSaidAlike_data();
    void rowsSaidAlike();
    void refused_data();
    void refused();
    void figuresFromSamples_data();
    void figuresFromSamples();
    void busyState_data();
    void busyState();
    void busyLagNeverJudged_data();
    void busyLagNeverJudged();
    void lagJudgedAgainstTheLoop_data();
    void lagJudgedAgainstTheLoop();
    void errorKinds_data();
    void errorKinds();
};

void TestReportModel::model_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("throughput");
    QTest::newRow("a good run") << "good" << 3 << 4 << 0 << false << true;
    QTest::newRow("an earlier version's") << "older" << 3 << 4 << 0 << false << false;
    QTest::newRow("a busy machine") << "busy" << 3 << 2 << 0 << true << true;
    QTest::newRow("a wrong sum") << "wrong-sum" << 2 << 15 << 4 << false << false;
    QTest::newRow("one repeat") << "one-repeat" << 1 << 4 << 0 << false << true;
}

void TestReportModel::model()
{
    QFETCH(QString, fixture);
    QFETCH(int, repeats);
    QFETCH(int, cores);
    QFETCH(int, errors);
    QFETCH(bool, busy);
    QFETCH(bool, throughput);
    const RunReport report = Read(fixture);
    QCOMPARE(report.Repeats(), repeats);
    QCOMPARE(report.CoresAllowed(), cores);
    QCOMPARE(int(report.Errors().size()), errors);
    QCOMPARE(!BusyMeasurements(report).empty(), busy);
    QCOMPARE(report.Find(QStringLiteral("Throughput/AllThreads")) != nullptr, throughput);
    // A figure of one repeat is its one sample, with no spread; of more, the median of the aggregates; of a
    // measurement whose every repeat failed, none at all.
    const auto press = report.Get(QStringLiteral("Press"), QStringLiteral("time"));
    QCOMPARE(press.has_value(), errors == 0);
    if (press)
        QCOMPARE(press->HasSpread(), repeats > 1);
}

void TestReportModel::verdict_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("level");
    QTest::addColumn<Standings>("standings");
    QTest::addColumn<QString>("headline"); // its start
    const int good = int(Standing::Good);
    const int none = int(Standing::NotMeasured);
    QTest::newRow("a good run") << "good" << int(Verdict::Level::Good) << Standings{good, good, good, good}
                                << "Works well on fixture-host: every finding met.";
    // Without the plain threads an earlier version's report cannot say how the workers use the cores.
    QTest::newRow("an earlier version's") << "older" << int(Verdict::Level::Good) << Standings{good, good, good, none}
                                          << "Works well on fixture-host";
    // Every load beside busy neighbours: nothing to judge the window by. The pairs never settled, so the run
    // of that version wrote no scaling against the plain threads.
    const int unjudged = int(Standing::NotJudged);
    QTest::newRow("a busy machine") << "busy" << int(Verdict::Level::Caution) << Standings{good, unjudged, unjudged, none}
                                    << "Works, with reservations, on fixture-host: measured beside busy neighbours";
    QTest::newRow("a wrong sum") << "wrong-sum" << int(Verdict::Level::Failed)
                                 << Standings{int(Standing::Failed), none, none, none}
                                 << "FAILED on fixture-host: 4 measurements failed.";
    QTest::newRow("one repeat") << "one-repeat" << int(Verdict::Level::Good) << Standings{good, good, good, good}
                                << "Works well on fixture-host";
    // The good run with its speed-ups above what plain threads did beside them: a quiet load, yet no result.
    QTest::newRow("above the plain ideal") << "above-ideal" << int(Verdict::Level::Caution)
                                           << Standings{good, good, good, unjudged}
                                           << "Works, with reservations, on fixture-host: measured beside busy neighbours";
}

void TestReportModel::verdict()
{
    QFETCH(QString, fixture);
    QFETCH(int, level);
    QFETCH(Standings, standings);
    QFETCH(QString, headline);
    const Verdict verdict = JudgeReport(Read(fixture));
    QCOMPARE(int(verdict.level), level);
    QCOMPARE(StandingsOf(verdict), standings);
    QVERIFY2(verdict.headline.startsWith(headline), qPrintable(verdict.headline));
    QCOMPARE(verdict.busyBanner.isEmpty(), verdict.busy.empty());
    // The page's box takes the verdict's colour, and a missed or failed finding is marked in words too.
    const QString page = ReportPage(Read(fixture));
    const QString box = verdict.level == Verdict::Level::Good      ? QStringLiteral("verdict good")
                        : verdict.level == Verdict::Level::Caution ? QStringLiteral("verdict caution")
                                                                   : QStringLiteral("verdict failed");
    QVERIFY(page.contains(QStringLiteral("<section class=\"%1\"").arg(box)));
    for (const Finding& finding : verdict.findings)
        if (finding.standing == Standing::Failed || finding.standing == Standing::Missed)
            QVERIFY(page.contains(QStringLiteral("\">%1</td>").arg(StandingMark(finding.standing).toHtmlEscaped())));
    QCOMPARE(page.contains(QStringLiteral("id=\"busy-banner\"")), !verdict.busy.empty());
    // The engineering targets are the developers' goals, not a pass or fail on the person's page.
    QVERIFY(!page.contains(QStringLiteral("MISSED")) && !page.contains(QStringLiteral("targets")));
}

void TestReportModel::sectionRows_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("label"); // a row's label the section shows
    QTest::addColumn<QString>("note"); // the start of a note under it, or empty for none
    QTest::newRow("press") << "good"
                           << "press"
                           << "ProcTime (first completion)"
                           << "";
    QTest::newRow("scaling") << "good"
                             << "scaling"
                             << "lone worker"
                             << "";
    QTest::newRow("lag, four a core on the report's cores") << "good"
                                                            << "lag"
                                                            << "16 workers (4 x cores)"
                                                            << "";
    QTest::newRow("priority") << "good"
                              << "priority"
                              << "lone worker at +0"
                              << "";
    QTest::newRow("start-up") << "good"
                              << "startup"
                              << "processor time to first paint, bare window, ms"
                              << "";
    QTest::newRow("throughput") << "good"
                                << "throughput"
                                << "all 4 threads"
                                << "";
    QTest::newRow("an earlier version's scaling") << "older"
                                                  << "scaling"
                                                  << "2"
                                                  << "plain, vs plain: not in this report";
    QTest::newRow("a busy machine's scaling") << "busy"
                                              << "scaling"
                                              << "1"
                                              << "";
    QTest::newRow("one repeat") << "one-repeat"
                                << "lag"
                                << "100 workers (25 presses)"
                                << "";
}

void TestReportModel::sectionRows()
{
    QFETCH(QString, fixture);
    QFETCH(QString, section);
    QFETCH(QString, label);
    QFETCH(QString, note);
    const RunReport report = Read(fixture);
    const std::vector<SectionRows> sections = ReportSections(report);
    const SectionRows* rows = SectionOf(sections, section);
    QVERIFY2(rows, qPrintable(section));
    QStringList labels;
    for (const SectionRows::Table& table : rows->tables)
        for (const QStringList& row : table.rows) {
            labels << row.front();
            for (const QString& cell : row) {
                // Words, never a key of the JSON report: "bare_cpu_ms", "lone_worker_ms", "rss_vs_bare".
                QVERIFY2(!cell.contains(QRegularExpression(QStringLiteral("[a-z]_[a-z]"))), qPrintable(cell));
                // One repeat has no spread to show, and no column says it has.
                if (report.Repeats() == 1)
                    QVERIFY2(!cell.contains(QLatin1Char('[')), qPrintable(cell));
            }
        }
    QVERIFY2(labels.contains(label), qPrintable(labels.join(QStringLiteral(" | "))));
    if (note.isEmpty())
        QVERIFY2(rows->notes.isEmpty(), qPrintable(rows->notes.join(QLatin1Char('\n'))));
    else
        QVERIFY2(!rows->notes.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(note))).isEmpty(),
                 qPrintable(rows->notes.join(QLatin1Char('\n'))));
    // An earlier version's report lacks the plain threads: its table has no such columns.
    if (fixture == QLatin1String("older") && section == QLatin1String("scaling"))
        QVERIFY(!rows->tables.front().rows.front().contains(QStringLiteral("vs plain")));
}

void TestReportModel::rowsSaidAlike_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char* fixture : {"good", "older", "busy", "wrong-sum", "one-repeat"})
        QTest::newRow(fixture) << fixture;
}

// Every caption, row label and cell of every section is in the table and on the page alike.
void TestReportModel::rowsSaidAlike()
{
    QFETCH(QString, fixture);
    const RunReport report = Read(fixture);
    const QString table = QString::fromStdString(ReportTable(report, 200));
    const QString page = ReportPage(report);
    const std::vector<SectionRows> sections = ReportSections(report);
    QVERIFY(!sections.empty());
    for (const SectionRows& section : sections) {
        QVERIFY2(table.contains(section.caption), qPrintable(section.caption));
        QVERIFY2(page.contains(QString(section.caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).toHtmlEscaped()),
                 qPrintable(section.caption));
        for (const SectionRows::Table& rows : section.tables)
            for (const QStringList& row : rows.rows)
                for (const QString& cell : row) {
                    QVERIFY2(table.contains(cell), qPrintable(cell));
                    QVERIFY2(page.contains(QStringLiteral(">%1</").arg(cell.toHtmlEscaped())), qPrintable(cell));
                }
        for (const QString& note : section.notes) {
            QVERIFY2(table.contains(note), qPrintable(note));
            QVERIFY2(page.contains(note.toHtmlEscaped()), qPrintable(note));
        }
    }
    for (const QString& line : ErrorLines(report)) {
        QVERIFY2(table.contains(line), qPrintable(line));
        QVERIFY2(page.contains(line.toHtmlEscaped()), qPrintable(line));
    }
    const QString legend = SpreadLegend(report);
    QVERIFY(table.contains(legend) && page.contains(legend));
}

void TestReportModel::refused_data()
{
    QTest::addColumn<QString>("from"); // in the good run's report
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    QTest::newRow("repeats beyond an int") << "\"repeats\": \"3\""
                                           << "\"repeats\": 1e308"
                                           << "context.repeats is 1e+308, not a whole number from 1 to 1000000";
    QTest::newRow("repeats not whole") << "\"repeats\": \"3\""
                                       << "\"repeats\": \"2.5\""
                                       << "context.repeats is 2.5, not a whole number";
    QTest::newRow("no cores allowed") << "\"cores_allowed\": \"4\","
                                      << ""
                                      << "context.cores_allowed is missing";
    QTest::newRow("no cores at all") << "\"cores_allowed\": \"4\""
                                     << "\"cores_allowed\": \"0\""
                                     << "context.cores_allowed is 0, not a whole number";
    QTest::newRow("more cores allowed than online") << "\"cores_online\": \"15\""
                                                    << "\"cores_online\": \"2\""
                                                    << "context.cores_allowed is 4, more than context.cores_online, 2";
    QTest::newRow("a failure that is text") << "\"run_type\": \"iteration\""
                                            << "\"run_type\": \"iteration\", \"error_occurred\": \"no\""
                                            << "(Press): error_occurred is neither true nor false";
    QTest::newRow("a load below 0") << "\"load_avg\": ["
                                    << "\"load_avg\": [-1, "
                                    << "context: load_avg[0] is -1, below 0";
    QTest::newRow("a counter beyond a double") << "\"p99_ms\": "
                                               << "\"p99_ms\": 1e999, \"x\": "
                                               << "the field \"p99_ms\" holds a number JSON cannot (illegal number at byte";
    QTest::newRow("a time beyond a double") << "\"real_time\": LONE"
                                            << "\"real_time\": -1e400"
                                            << "the field \"real_time\" holds a number JSON cannot";
    QTest::newRow("a run of no known type") << "\"run_type\": \"iteration\""
                                            << "\"run_type\": \"guess\""
                                            << "(Press): run_type is neither";
    QTest::newRow("a time that is text") << "\"real_time\": LONE"
                                         << "\"real_time\": \"fast\""
                                         << "(Scaling/LoneWorker): real_time is not a number";
}

void TestReportModel::refused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    QString text = QString::fromUtf8(Fixture(QStringLiteral("good")));
    // LONE: the first lone worker's own time, as it stands in the report.
    if (from.contains(QLatin1String("LONE"))) {
        const qsizetype lone = text.indexOf(QLatin1String("\"run_name\": \"Scaling/LoneWorker"));
        QVERIFY(lone >= 0);
        const QRegularExpression time(QStringLiteral("\"real_time\": [0-9.e+-]+"));
        const QRegularExpressionMatch found = time.match(text, lone);
        QVERIFY(found.hasMatch());
        text.replace(found.capturedStart(), found.capturedLength(), to);
    } else {
        const qsizetype at = text.indexOf(from);
        QVERIFY2(at >= 0, qPrintable(from));
        text.replace(at, from.size(), to);
    }
    QString error;
    QVERIFY(!RunReport::Parse(text.toUtf8(), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestReportModel::figuresFromSamples_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QList<double>>("values"); // each repeat's
    QTest::addColumn<QList<double>>("aggregates"); // the file's median, q1, q3; none: the file has none
    QTest::addColumn<QString>("repeats"); // context.repeats; empty: not given
    QTest::addColumn<double>("median"); // NaN: absent
    QTest::addColumn<QString>("why"); // the start of why it is absent
    const double nan = NAN;
    const double inf = INFINITY;
    using Values = QList<double>;
    QTest::newRow("samples alone") << "time" << Values{10, 30, 20} << Values{} << "3" << 20.0 << "";
    QTest::newRow("aggregates that agree") << "time" << Values{10, 30, 20} << Values{20, 15, 25} << "3" << 20.0 << "";
    // Every repeat twice as slow, the file's figures left as they were.
    QTest::newRow("aggregates that lie") << "time" << Values{20, 60, 40} << Values{20, 15, 25} << "3" << nan
                                         << "the file's median of time, 20, is not its samples' 40";
    QTest::newRow("quartiles that lie") << "time" << Values{10, 30, 20} << Values{20, 10, 30} << "3" << nan
                                        << "the file's q1 of time, 10, is not its samples' 15";
    QTest::newRow("repeats that are not the samples'") << "time" << Values{10, 30, 20} << Values{} << "9" << nan
                                                       << "context.repeats is 9, but the report holds 3 repeats of it";
    QTest::newRow("a sample not a number") << "time" << Values{10, nan, 20} << Values{} << "3" << nan
                                           << "a repeat's time is not a finite number";
    QTest::newRow("an infinite counter") << "others_load" << Values{0.1, inf, 0.2} << Values{} << "3" << nan
                                         << "a repeat's others_load is not a finite number";
    QTest::newRow("a time of 0") << "time" << Values{0, 10, 20} << Values{} << "3" << nan
                                 << "a repeat's time is 0, where it must be above 0";
    QTest::newRow("a negative time") << "time" << Values{-16.82, 10, 20} << Values{} << "3" << nan
                                     << "a repeat's time is -16.82";
    QTest::newRow("a speed-up of 0") << "speedup" << Values{0, 1, 1} << Values{} << "3" << nan << "a repeat's speedup is 0";
    QTest::newRow("a load of 0") << "others_load" << Values{0, 0.1, 0.2} << Values{} << "3" << 0.1 << "";
    QTest::newRow("a negative load") << "others_load" << Values{-0.5, 0.1, 0.2} << Values{} << "3" << nan
                                     << "a repeat's others_load is -0.5";
    QTest::newRow("one repeat") << "time" << Values{10} << Values{} << "1" << 10.0 << "";
    QTest::newRow("no repeat count") << "time" << Values{10, 30, 20, 40} << Values{25, 17.5, 32.5} << "" << 25.0 << "";
}

void TestReportModel::figuresFromSamples()
{
    QFETCH(QString, figure);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, aggregates);
    QFETCH(QString, repeats);
    QFETCH(double, median);
    QFETCH(QString, why);
    QStringList repeatFields;
    for (const double value : values)
        repeatFields << QStringLiteral("\"%1\": %2").arg(Field(figure), Written(value));
    std::vector<std::pair<QString, QString>> written;
    const char* names[] = {"median", "q1", "q3"};
    for (qsizetype index = 0; index < aggregates.size(); ++index)
        written.emplace_back(QLatin1String(names[index]),
                             QStringLiteral("\"%1\": %2").arg(Field(figure), Written(aggregates[index])));
    const QString lone = QStringLiteral("Scaling/LoneWorker");
    const RunReport report = ReadText(SmallReport(lone, repeatFields, repeats, written));
    const auto found = report.Get(lone, figure);
    QCOMPARE(found.has_value(), !std::isnan(median));
    const QString rejected = report.Rejected(lone, figure);
    QVERIFY2(why.isEmpty() ? rejected.isEmpty() : rejected.startsWith(why), qPrintable(rejected));
    // Nothing of an absent figure reaches the U test.
    QCOMPARE(report.Samples(lone, figure).empty(), !found);
    if (found) {
        QCOMPARE(found->median, median);
        QCOMPARE(found->HasSpread(), values.size() > 1);
        if (aggregates.size() == 3)
            QVERIFY(found->q1 == aggregates[1] && found->q3 == aggregates[2]);
    }
    // The table shows the lone worker's time as absent, and says why under its section.
    if (figure == QLatin1String("time")) {
        const QString table = QString::fromStdString(ReportTable(report, 200));
        QCOMPARE(table.contains(QStringLiteral("%1: absent: %2").arg(lone, why)), !found);
        QCOMPARE(ReportPage(report).contains(QStringLiteral("%1: absent: %2").arg(lone, why).toHtmlEscaped()), !found);
    }
}

void TestReportModel::busyState_data()
{
    QTest::addColumn<QStringList>("repeats"); // each repeat's fields beside the quiet ones they replace
    QTest::addColumn<QStringList>("why"); // the busy state's reasons; none: quiet
    const QString quiet = QStringLiteral("\"others_load\": 0.1, \"speedup\": 1.8, \"plain_speedup\": 1.9, "
                                         "\"vs_plain\": 0.95, \"workers\": 8, \"settled\": 1");
    const auto with = [&quiet](const QString& field, const QString& value) {
        QString fields = quiet;
        fields.replace(QRegularExpression(QStringLiteral("\"%1\": [0-9.]+").arg(field)),
                       QStringLiteral("\"%1\": %2").arg(field, value));
        return fields;
    };
    QTest::newRow("quiet") << QStringList{quiet, quiet, quiet} << QStringList{};
    QTest::newRow("others' load at the threshold") << QStringList(3, with("others_load", "0.5")) << QStringList{};
    QTest::newRow("others' load above it") << QStringList(3, with("others_load", "0.6"))
                                           << QStringList{"0.6 cores busy with other work"};
    QTest::newRow("the program beyond the cores")
        << QStringList(3, with("speedup", "2.5")) << QStringList{"a speed-up of 2.50, beyond what 2 cores can give"};
    QTest::newRow("the program just above the cores") << QStringList(3, with("speedup", "2.1")) << QStringList{};
    // As in a report seen: a plain reference no two cores can give, which made the program look slow.
    QTest::newRow("the plain threads beyond the cores")
        << QStringList(3, with("plain_speedup", "4.19").replace(QStringLiteral("0.95"), QStringLiteral("0.50")))
        << QStringList{"plain threads' speed-up of 4.19, beyond what 2 cores can give"};
    QTest::newRow("above the plain threads")
        << QStringList(3, with("vs_plain", "1.1")) << QStringList{"above what plain threads did beside it"};
    QTest::newRow("a pair that never settled")
        << QStringList{quiet, with("settled", "0"), quiet}
        << QStringList{"its lone worker and its run never met the same load in 1 of 3 repeats"};
}

void TestReportModel::busyState()
{
    QFETCH(QStringList, repeats);
    QFETCH(QStringList, why);
    const QString presses = QStringLiteral("Scaling/Presses:2");
    const RunReport report = ReadText(SmallReport(presses, repeats, QStringLiteral("3")));
    QCOMPARE(report.Find(presses)->busy, why);
    QCOMPARE(report.Busy(presses), !why.isEmpty());
    // Every output reads that one state: the verdict's scaling finding is judged only when quiet, and the
    // table names the measurement with its reasons.
    const Verdict verdict = JudgeReport(report);
    QCOMPARE(int(verdict.findings[3].standing), int(why.isEmpty() ? Standing::Good : Standing::NotJudged));
    const QString table = QString::fromStdString(ReportTable(report, 200));
    QCOMPARE(table.contains(QStringLiteral("busy neighbours:  %1 (%2)").arg(presses, why.join(QStringLiteral("; ")))),
             !why.isEmpty());
}

void TestReportModel::busyLagNeverJudged_data()
{
    QTest::addColumn<double>("othersLoad");
    QTest::addColumn<double>("p99"); // ms, at every load
    QTest::addColumn<int>("standing"); // of the smooth finding
    QTest::addColumn<int>("status"); // of the lag targets
    // A run beside two busy processes on its own cores: the lowered workers starve, the UI thread has the
    // cores to itself, and its lag looks best of all.
    QTest::newRow("busy, lag that looks smooth") << 2.0 << 0.01 << int(Standing::NotJudged) << int(Target::Status::NotJudged);
    QTest::newRow("quiet, smooth") << 0.1 << 0.01 << int(Standing::Good) << int(Target::Status::Met);
    QTest::newRow("quiet, stuttering") << 0.1 << 20.0 << int(Standing::Missed) << int(Target::Status::Missed);
    // Beside busy neighbours a missed frame is still not judged: the neighbours could have caused it.
    QTest::newRow("busy, stuttering") << 2.0 << 20.0 << int(Standing::NotJudged) << int(Target::Status::NotJudged);
}

void TestReportModel::busyLagNeverJudged()
{
    QFETCH(double, othersLoad);
    QFETCH(double, p99);
    QFETCH(int, standing);
    QFETCH(int, status);
    QStringList entries;
    for (const char* load : {"Lag/Workers:4", "Lag/Workers:100", "Lag/Workers:4xCores"}) {
        const QString fields = QStringLiteral("\"real_time\": %1, \"p99_ms\": %1, \"max_ms\": %1, \"others_load\": %2, "
                                              "\"loop_p99_ms\": 0.01, \"loop_max_ms\": 0.01")
                                   .arg(Written(p99), Written(othersLoad));
        const QByteArray one = SmallReport(QLatin1String(load), QStringList(3, fields), QStringLiteral("3"));
        const QString text = QString::fromUtf8(one);
        const qsizetype start = text.indexOf(QLatin1String("[")) + 1;
        entries << text.mid(start, text.lastIndexOf(QLatin1Char(']')) - start);
    }
    QString text = QString::fromUtf8(SmallReport(QStringLiteral("Press"), {}, QStringLiteral("3")));
    text.replace(QStringLiteral("\"benchmarks\": []"),
                 QStringLiteral("\"benchmarks\": [%1]").arg(entries.join(QStringLiteral(",\n"))));
    const RunReport report = ReadText(text.toUtf8());
    const Verdict verdict = JudgeReport(report);
    QCOMPARE(int(verdict.findings[1].standing), standing);
    if (standing == int(Standing::NotJudged)) {
        QCOMPARE(StandingMark(verdict.findings[1].standing), QString::fromLatin1(NotJudged));
        QVERIFY2(!verdict.headline.contains(QStringLiteral("every finding met")), qPrintable(verdict.headline));
    }
    for (const Target& target : EngineeringTargets(report))
        if (target.name.startsWith(QStringLiteral("UI lag p99")))
            QCOMPARE(int(target.status), status);
}

void TestReportModel::lagJudgedAgainstTheLoop_data()
{
    QTest::addColumn<QList<double>>("p99"); // each repeat's, ms
    QTest::addColumn<QList<double>>("loopP99");
    QTest::addColumn<QList<double>>("max");
    QTest::addColumn<QList<double>>("loopMax"); // empty: a report without the bare loop's figures
    QTest::addColumn<int>("aboveLoop"); // the p99 target's status
    QTest::addColumn<double>("beyond"); // repeats past a tick and the loop's own max
    QTest::addColumn<int>("beyondStatus");
    const int met = int(Target::Status::Met);
    const int missed = int(Target::Status::Missed);
    const int none = int(Target::Status::NotMeasured);
    QTest::newRow("at the loop's, within a tick")
        << QList<double>{0.05, 0.06, 0.05} << QList<double>{0.04, 0.04, 0.05} << QList<double>{0.3, 0.5, 3.9}
        << QList<double>{0.2, 0.2, 0.3} << met << 0.0 << met;
    // A p99 of 0.2 ms passes any absolute bound a window needs, but is 0.15 ms the program's own.
    QTest::newRow("p99 above the loop's") << QList<double>{0.2, 0.2, 0.2} << QList<double>{0.05, 0.05, 0.05}
                                          << QList<double>{0.3, 0.4, 0.3} << QList<double>{0.3, 0.3, 0.3} << missed << 0.0
                                          << met;
    QTest::newRow("one repeat past a tick")
        << QList<double>{0.05, 0.05, 0.05} << QList<double>{0.05, 0.05, 0.05} << QList<double>{0.3, 4.9, 0.5}
        << QList<double>{0.2, 1.0, 0.2} << met << 1.0 << missed;
    // The toolkit stalled as long in that repeat: the stall is not the program's.
    QTest::newRow("the loop stalled longer")
        << QList<double>{0.05, 0.05, 0.05} << QList<double>{0.05, 0.05, 0.05} << QList<double>{0.3, 6.0, 0.5}
        << QList<double>{0.2, 7.0, 0.2} << met << 0.0 << met;
    // The loop's stall in another repeat excuses none in this one.
    QTest::newRow("the loop stalled in another repeat")
        << QList<double>{0.05, 0.05, 0.05} << QList<double>{0.05, 0.05, 0.05} << QList<double>{6.0, 0.3, 0.5}
        << QList<double>{0.2, 7.0, 0.2} << met << 1.0 << missed;
    QTest::newRow("no bare loop in the report")
        << QList<double>{0.05, 0.05, 0.05} << QList<double>{} << QList<double>{0.3, 6.0, 0.5} << QList<double>{} << none
        << double(NAN) << none;
}

void TestReportModel::lagJudgedAgainstTheLoop()
{
    QFETCH(QList<double>, p99);
    QFETCH(QList<double>, loopP99);
    QFETCH(QList<double>, max);
    QFETCH(QList<double>, loopMax);
    QFETCH(int, aboveLoop);
    QFETCH(double, beyond);
    QFETCH(int, beyondStatus);
    QStringList repeats;
    for (qsizetype repeat = 0; repeat < p99.size(); ++repeat) {
        QString fields = QStringLiteral("\"p99_ms\": %1, \"max_ms\": %2, \"others_load\": 0")
                             .arg(Written(p99[repeat]), Written(max[repeat]));
        if (!loopMax.isEmpty())
            fields += QStringLiteral(", \"loop_p99_ms\": %1, \"loop_max_ms\": %2")
                          .arg(Written(loopP99[repeat]), Written(loopMax[repeat]));
        repeats << fields;
    }
    const RunReport report = ReadText(SmallReport(QStringLiteral("Lag/Workers:100"), repeats, QStringLiteral("3")));
    const auto targets = EngineeringTargets(report);
    const auto find = [&targets](const QString& start) {
        const auto found = std::find_if(targets.begin(), targets.end(), [&start](const Target& target) {
            return target.name.startsWith(start) && target.name.contains(QStringLiteral("100"));
        });
        if (found == targets.end())
            qFatal("no target named %s", qPrintable(start));
        return *found;
    };
    QCOMPARE(int(find(QStringLiteral("UI lag p99 over the bare loop's")).status), aboveLoop);
    const Target repeatsBeyond = find(QStringLiteral("Repeats stalled past a tick"));
    QCOMPARE(int(repeatsBeyond.status), beyondStatus);
    if (std::isnan(beyond))
        QVERIFY(std::isnan(repeatsBeyond.value));
    else
        QCOMPARE(repeatsBeyond.value, beyond);
}

void TestReportModel::errorKinds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("sums"); // the sums' finding's standing
    QTest::addColumn<int>("smooth");
    QTest::addColumn<QString>("smoothFigure"); // its start
    QTest::addColumn<QString>("headline"); // its start
    QTest::addColumn<QStringList>("shown"); // in the table and on the page alike
    QTest::addColumn<QStringList>("unshown"); // in neither
    const int good = int(Standing::Good);
    const int failed = int(Standing::Failed);
    const int none = int(Standing::NotMeasured);
    const int missed = int(Standing::Missed);
    const QString probe = QStringLiteral("Startup/FirstPaint: zenthoral-startup-probe is not installed beside zenthoral-bench");
    const QString floor = QStringLiteral("Lag/Workers:100: the lag floor got no thread of its own (refused)");
    const QString wrongSum = QStringLiteral("Press: wrong sum: Thread2Result showed 0");
    const QString startup = QStringLiteral("Startup/FirstPaint");
    const QString hundred = QStringLiteral("Lag/Workers:100");
    const QString smooth = QStringLiteral("\"p99_ms\": 0.4, \"max_ms\": 2, \"p50_ms\": 0.1, \"samples\": 900");
    const QString stutters = QStringLiteral("\"p99_ms\": 40, \"max_ms\": 60, \"p50_ms\": 0.1, \"samples\": 900");
    const QString onePress = QStringLiteral("Lag/Workers:4");
    const QStringList blamed{QStringLiteral("FAILED"), QStringLiteral("did not work as it must")};

    QTest::newRow("the startup probe not startable")
        << EntriesReport({Failed(startup, probe, QStringLiteral("measurement"))}) << int(Verdict::Level::Caution) << good
        << none << "-"
        << "Measured in part on fixture-host: 1 measurement not measured, an error of the measurement"
        << QStringList{QStringLiteral("not measured: ") + probe, QStringLiteral("Every worker's sum was 1332384.")} << blamed;
    // The smooth load measured is not enough: the load the floor was refused at could have stuttered.
    QTest::newRow("a lag floor refused beside a smooth load")
        << EntriesReport({Measured(onePress, smooth), Failed(hundred, floor, QStringLiteral("measurement"))})
        << int(Verdict::Level::Caution) << good << none << QStringLiteral("not measured: ") + floor
        << "Measured in part on fixture-host" << QStringList{QStringLiteral("not measured: ") + floor} << blamed;
    // What a measured load missed stands, whatever the one not measured would have shown.
    QTest::newRow("a lag floor refused beside a load that stutters")
        << EntriesReport({Measured(onePress, stutters), Failed(hundred, floor, QStringLiteral("measurement"))})
        << int(Verdict::Level::Caution) << good << missed << "lag p99 40.00 ms"
        << "Measured in part on fixture-host: 1 measurement not measured, an error of the measurement, not of the "
           "program; 1 of"
        << QStringList{QStringLiteral("not measured: ") + floor} << blamed;
    QTest::newRow("a wrong sum") << EntriesReport({Failed(QStringLiteral("Press"), wrongSum, QStringLiteral("wrong_sum"))})
                                 << int(Verdict::Level::Failed) << failed << none << "-"
                                 << "FAILED on fixture-host: 1 measurement failed." << QStringList{wrongSum}
                                 << QStringList{QStringLiteral("not measured: Press"),
                                                QStringLiteral("Every worker's sum was")};
    QTest::newRow("a wrong sum beside a probe missing")
        << EntriesReport({Failed(QStringLiteral("Press"), wrongSum, QStringLiteral("wrong_sum")),
                          Failed(startup, probe, QStringLiteral("measurement"))})
        << int(Verdict::Level::Failed) << failed << none << "-"
        << "FAILED on fixture-host: 1 measurement failed; 1 measurement not measured"
        << QStringList{wrongSum, QStringLiteral("not measured: ") + probe}
        << QStringList{QStringLiteral("Every worker's sum was")};
    // A report of an earlier version names no kind: its error reads as it did then, and so does a kind this
    // version does not know.
    QTest::newRow("an error of an earlier version")
        << EntriesReport({Failed(startup, probe, QString())}) << int(Verdict::Level::Failed) << failed << none << "-"
        << "FAILED on fixture-host: 1 measurement failed." << QStringList{probe}
        << QStringList{QStringLiteral("not measured: ") + probe};
    QTest::newRow("a kind of a later version") << EntriesReport({Failed(startup, probe, QStringLiteral("cosmic_ray"))})
                                               << int(Verdict::Level::Failed) << failed << none << "-"
                                               << "FAILED on fixture-host: 1 measurement failed." << QStringList{probe}
                                               << QStringList{QStringLiteral("not measured: ") + probe};
}

// Each error is read as the kind the run named, and said once for every output: an error of the measurement
// makes that measurement and the findings resting on it not measured, with the cause, never a failure of the
// program or of its sums; a wrong sum and an error without a kind fail the run as they always did.
void TestReportModel::errorKinds()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    QFETCH(int, sums);
    QFETCH(int, smooth);
    QFETCH(QString, smoothFigure);
    QFETCH(QString, headline);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, unshown);
    const RunReport report = ReadText(text);
    const Verdict verdict = JudgeReport(report);
    QCOMPARE(int(verdict.level), level);
    QCOMPARE(int(verdict.findings[0].standing), sums);
    QCOMPARE(verdict.SumsRight(), sums == int(Standing::Good));
    QCOMPARE(int(verdict.findings[1].standing), smooth);
    QVERIFY2(verdict.findings[1].figure.startsWith(smoothFigure), qPrintable(verdict.findings[1].figure));
    QVERIFY2(verdict.headline.startsWith(headline), qPrintable(verdict.headline));

    const QString table = QString::fromStdString(ReportTable(report, 200));
    const QString page = ReportPage(report);
    QCOMPARE(table.contains(QStringLiteral("\nERRORS\n")), sums == int(Standing::Failed));
    QCOMPARE(table.contains(QStringLiteral("NOT MEASURED: errors of the measurement, not of the program")),
             sums == int(Standing::Good));
    QVERIFY(page.contains(QStringLiteral("data-sums-right=\"%1\"").arg(sums == int(Standing::Good) ? "yes" : "no")));
    QVERIFY(page.contains(QStringLiteral("<td class=\"standing %1\">%2</td>")
                              .arg(StandingName(Standing(sums)), StandingMark(Standing(sums)).toHtmlEscaped())));
    for (const QString& words : shown) {
        QVERIFY2(table.contains(words), qPrintable(words + QStringLiteral("\n") + table));
        QVERIFY2(page.contains(words.toHtmlEscaped()), qPrintable(words));
    }
    for (const QString& words : unshown) {
        QVERIFY2(!table.contains(words), qPrintable(words + QStringLiteral("\n") + table));
        QVERIFY2(!page.contains(words.toHtmlEscaped()), qPrintable(words));
    }
    // A developers' target resting on a measurement not taken is in their table, not measured with the cause.
    int unmeasuredTargets = 0;
    for (const Target& target : EngineeringTargets(report))
        if (!target.why.isEmpty() && ++unmeasuredTargets)
            QVERIFY2(
                table.contains(QRegularExpression(QRegularExpression::escape(target.name) + QStringLiteral(" +- +<= [^\n]+")
                                                  + QRegularExpression::escape(target.why))),
                qPrintable(target.name + QStringLiteral("\n") + table));
    const bool lagTargetsUnmeasured = report.Find(QStringLiteral("Lag/Workers:100"))
                                      && report.Find(QStringLiteral("Lag/Workers:100"))->NotMeasured();
    QCOMPARE(unmeasuredTargets, lagTargetsUnmeasured ? 3 : 0); // its lag p99 over the loop's, max, repeats past a tick
    // The start-up's figures, where it could not be measured, say so with the cause under them.
    const std::vector<SectionRows> sections = ReportSections(report);
    if (const SectionRows* rows = SectionOf(sections, QStringLiteral("startup"))) {
        const bool unmeasured = report.Find(QStringLiteral("Startup/FirstPaint"))->NotMeasured() != nullptr;
        QCOMPARE(rows->tables.front().rows.front().back(), unmeasured ? QStringLiteral("not measured") : QStringLiteral("-"));
        QCOMPARE(rows->notes.filter(QStringLiteral("not measured: Startup/FirstPaint: ")).size(), unmeasured ? 1 : 0);
    }
}

QTEST_MAIN(TestReportModel)

#include "tst_reportmodel.moc"
