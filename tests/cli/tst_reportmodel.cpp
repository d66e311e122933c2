// The one report model read from small reports of real runs (fixtures/): what it holds, the verdict it gives
// the person who ran it, the rows each section shows, and what it refuses in a report from elsewhere. The
// table and the page render the same rows, so every row label and cell is checked in both.

#include "cli/report/ReportSections.h"
#include "cli/report/ReportVerdict.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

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
    // The pairs found the machine busy, so the scaling against the plain threads was left out.
    QTest::newRow("a busy machine") << "busy" << int(Verdict::Level::Caution) << Standings{good, good, good, none}
                                    << "Works, with reservations, on fixture-host: measured beside busy neighbours";
    QTest::newRow("a wrong sum") << "wrong-sum" << int(Verdict::Level::Failed)
                                 << Standings{int(Standing::Failed), none, none, none}
                                 << "FAILED on fixture-host: 4 measurements failed.";
    QTest::newRow("one repeat") << "one-repeat" << int(Verdict::Level::Good) << Standings{good, good, good, good}
                                << "Works well on fixture-host";
    // The good run with its speed-ups above what plain threads did beside them: a quiet load, yet no result.
    QTest::newRow("above the plain ideal") << "above-ideal" << int(Verdict::Level::Caution)
                                           << Standings{good, good, good, good}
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
    QTest::newRow("press") << "good" << "press" << "ProcTime (first completion)" << "";
    QTest::newRow("scaling") << "good" << "scaling" << "lone worker" << "";
    QTest::newRow("lag, four a core on the report's cores") << "good" << "lag" << "16 workers (4 x cores)" << "";
    QTest::newRow("priority") << "good" << "priority" << "lone worker at +0" << "";
    QTest::newRow("start-up") << "good" << "startup" << "processor time to first paint, bare window, ms" << "";
    QTest::newRow("throughput") << "good" << "throughput" << "all 4 threads" << "";
    QTest::newRow("an earlier version's scaling") << "older" << "scaling" << "2" << "plain, vs plain: not in this report";
    QTest::newRow("a busy machine's scaling") << "busy" << "scaling" << "1"
                                              << "Scaling/Presses:1: 3 of 3 repeats left out";
    QTest::newRow("one repeat") << "one-repeat" << "lag" << "100 workers (25 presses)" << "";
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
    const QString table = QString::fromStdString(ReportTable(report));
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
    QTest::newRow("repeats beyond an int") << "\"repeats\": \"3\"" << "\"repeats\": 1e308"
                                           << "context.repeats is 1e+308, not a whole number from 1 to 1000000";
    QTest::newRow("repeats not whole") << "\"repeats\": \"3\"" << "\"repeats\": \"2.5\""
                                       << "context.repeats is 2.5, not a whole number";
    QTest::newRow("no cores allowed") << "\"cores_allowed\": \"4\"," << "" << "context.cores_allowed is missing";
    QTest::newRow("no cores at all") << "\"cores_allowed\": \"4\"" << "\"cores_allowed\": \"0\""
                                     << "context.cores_allowed is 0, not a whole number";
    QTest::newRow("more cores allowed than online") << "\"cores_online\": \"15\"" << "\"cores_online\": \"2\""
                                                    << "context.cores_allowed is 4, more than context.cores_online, 2";
    QTest::newRow("a failure that is text") << "\"run_type\": \"iteration\"" << "\"run_type\": \"iteration\", \"error_occurred\": \"no\""
                                            << "(Press): error_occurred is neither true nor false";
    QTest::newRow("a load below 0") << "\"load_avg\": [" << "\"load_avg\": [-1, " << "context: load_avg[0] is -1, below 0";
    QTest::newRow("a negative lone worker") << "\"real_time\": LONE" << "\"real_time\": -16.82"
                                            << "(Scaling/LoneWorker): real_time is -16.82, below 0";
    QTest::newRow("a counter beyond a double") << "\"p99_ms\": " << "\"p99_ms\": 1e999, \"x\": "
                                               << "not JSON or cut short (illegal number at byte";
    QTest::newRow("a negative counter") << "\"p99_ms\": " << "\"p99_ms\": -0.5, \"x\": "
                                        << "(Lag/Idle): p99_ms is -0.5, below 0";
    QTest::newRow("a run of no known type") << "\"run_type\": \"iteration\"" << "\"run_type\": \"guess\""
                                            << "(Press): run_type is neither";
    QTest::newRow("a time that is text") << "\"real_time\": LONE" << "\"real_time\": \"fast\""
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

QTEST_MAIN(TestReportModel)

#include "tst_reportmodel.moc"
