/*
 * Turns one benchmark report into sections of ready text: rows of cells, captions and notes, with
 * the headings and error lines that go around them. ReportSections runs the section builders in a
 * fixed order; a builder returns nothing when the report holds none of its measurements, and
 * otherwise fills its tables through Cell, which formats a figure or puts a word in its place. The
 * reasons for such words travel through the file-wide absentNotes pointer, which ReportSections
 * sets around each builder. MachineRows and LoadRows stand outside that loop and are called on
 * their own.
 */
#include "ReportSections.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/report/FloorRatio.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/RunReport.h"

#include <QJsonArray>

#include <algorithm>
#include <set>

namespace {

namespace Name = ReportNames;

using Name::Time;

enum class Spread { Shown, Hidden }; // hidden: the median alone, for a count that does not vary

// Where the section being built collects why a figure it would show is absent or not measured.
QStringList* absentNotes = nullptr;

// Adds a reason to the list absentNotes points at, once per distinct text. Cell's "absent" reason
// names the measurement but not the figure, so several figures of one measurement rejected for the
// same cause share one line. With no list set, as when LoadRows calls Cell, the reason is dropped
// and the word in the cell stands alone.
void Note(const QString& note)
{
    if (absentNotes && !absentNotes->contains(note))
        *absentNotes << note;
}

// The figure's cell; "absent" where its samples cannot be trusted, "not measured" where the measurement
// could not be taken, the reason under the section.
QString Cell(const RunReport& report, const QString& measurement, const char* figure, int decimals,
             Spread spread = Spread::Shown)
{
    // The rejection is asked about before the error, so a figure that has both reads "absent" and
    // gives the rejection as its reason.
    if (const QString why = report.Rejected(measurement, QLatin1String(figure)); !why.isEmpty()) {
        Note(QStringLiteral("%1: absent: %2").arg(measurement, why));
        return QStringLiteral("absent");
    }
    // An error of this kind belongs to the measurement, not to one figure, so it marks whichever
    // of its figures is asked for. The note holds only the cause, without the measurement's name,
    // so several measurements stopped by one cause leave a single note in the section.
    if (const RunReport::Measurement* held = report.Find(measurement))
        if (const RunReport::Error* error = held->NotMeasured()) {
            Note(NotMeasured(error->message));
            return QLatin1String(NotMeasuredMark);
        }
    auto found = report.Get(measurement, QLatin1String(figure));
    // The figure may be missing, so it is checked before its quartiles are written; an empty
    // result goes on to Text as it is. Setting both quartiles to NAN leaves the median as the one
    // number to print.
    if (found && spread == Spread::Hidden)
        found->q1 = found->q3 = NAN;
    return RunReport::Text(found, decimals);
}

QString Of(const char* name)
{
    return QLatin1String(name);
}

bool AnyFound(const RunReport& report, const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return report.Find(name); });
}

QStringList Named(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list;
}

// The order is a rule, not only the order of the rows: Priority pairs these with NiceZeroLoads by
// position, one place on, because the idle load comes first here and has no counterpart there. The
// list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& LagLoads()
{
    static const QStringList loads = Named({Name::LagIdle, Name::LagOnePress, Name::LagHundred, Name::LagFourPerCore});
    return loads;
}

const QStringList& NiceZeroLoads()
{
    static const QStringList loads = Named({Name::LagNiceZeroOnePress, Name::LagNiceZeroHundred, Name::LagNiceZeroFourPerCore});
    return loads;
}

// Shared by Lag and Priority, which pass each measurement's name with the label to print for it.
// Loads the report does not hold are skipped, so the heading can stand alone. The p99 column reads
// the measurement's own time, since a lag measurement reports its p99 there; the other columns
// read counters.
SectionRows::Table LagTable(const RunReport& report, const std::vector<std::pair<QString, QString>>& loads)
{
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("load"), QStringLiteral("p50"), QStringLiteral("p99"), QStringLiteral("max"),
                          QStringLiteral("samples")});
    for (const auto& [name, label] : loads)
        if (report.Find(name))
            table.rows.push_back({label, Cell(report, name, Name::LagP50, 2), Cell(report, name, Time, 2),
                                  Cell(report, name, Name::LagMax, 2), Cell(report, name, Name::LagSamples, 0)});
    return table;
}

// The machine's floor beside each load the report measured it for: reports of earlier versions have none.
std::optional<SectionRows::Table> FloorTable(const RunReport& report, const std::vector<std::pair<QString, QString>>& loads)
{
    namespace Floor = Name::Floor;
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("load"), QStringLiteral("floor p50"), QStringLiteral("floor p99"),
                          QStringLiteral("floor max"), QStringLiteral("p99 / floor"), QStringLiteral("max / floor"),
                          QStringLiteral("floor's others' load, cores")});
    // The floor's p99 decides whether a load gets a row. In the two ratio columns a text from
    // FloorRatioNotShown takes the place of the ratio, but value_or has its argument evaluated
    // first, so Cell runs either way and can still leave a note.
    for (const auto& [name, label] : loads)
        if (report.Get(name, QLatin1String(Floor::P99)))
            table.rows.push_back(
                {label, Cell(report, name, Floor::P50, 2), Cell(report, name, Floor::P99, 2), Cell(report, name, Floor::Max, 2),
                 FloorRatioNotShown(report, name, Floor::P99VsFloor).value_or(Cell(report, name, Floor::P99VsFloor, 1)),
                 FloorRatioNotShown(report, name, Floor::MaxVsFloor).value_or(Cell(report, name, Floor::MaxVsFloor, 1)),
                 Cell(report, name, Floor::OthersLoad, 2)});
    // Only the heading is there, so no load had a floor. Returning nothing keeps both the bare
    // heading and the note that explains the table out of the Lag section.
    if (table.rows.size() == 1)
        return std::nullopt;
    return table;
}

// The toolkit's floor beside each load the report measured it for: reports of earlier versions have none.
std::optional<SectionRows::Table> LoopTable(const RunReport& report, const std::vector<std::pair<QString, QString>>& loads)
{
    namespace Loop = Name::Loop;
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("load"), QStringLiteral("loop p50"), QStringLiteral("loop p99"),
                          QStringLiteral("loop max"), QStringLiteral("p99 / loop"), QStringLiteral("max / loop"),
                          QStringLiteral("loop's others' load, cores")});
    // Built like the floor's table, with one difference: these ratios come straight from Cell,
    // with no FloorRatioNotShown step before them.
    for (const auto& [name, label] : loads)
        if (report.Get(name, QLatin1String(Loop::P99)))
            table.rows.push_back({label, Cell(report, name, Loop::P50, 2), Cell(report, name, Loop::P99, 2),
                                  Cell(report, name, Loop::Max, 2), Cell(report, name, Loop::P99VsLoop, 1),
                                  Cell(report, name, Loop::MaxVsLoop, 1), Cell(report, name, Loop::OthersLoad, 2)});
    if (table.rows.size() == 1)
        return std::nullopt;
    return table;
}

// Lays a single press out as pairs of label and figure. Its table is made with false in the first
// field because its first row is already data; tables that open with a heading row leave that
// field at its default.
std::optional<SectionRows> Press(const RunReport& report)
{
    const QString press = Of(Name::Press);
    if (!report.Find(press))
        return std::nullopt;
    // The fields are filled by position: after the caption come the tables and the notes, empty
    // until the code below adds to them, and last the names of the measurements the section
    // covers.
    SectionRows section{QStringLiteral("press"),
                        QStringLiteral("One press"),
                        QStringLiteral("Per press: one press of \"Begin Processing\", four workers, ms from the press"),
                        {},
                        {},
                        {press}};
    SectionRows::Table table{false, {}};
    const auto add = [&](const QString& label, const char* figure, int decimals) {
        table.rows.push_back({label, Cell(report, press, figure, decimals)});
    };
    // The press measurement's own time is its first completion, so ProcTime is read from Time and
    // not from a counter. The next row is the same quantity as the window showed it, without
    // decimals.
    add(QStringLiteral("ProcTime (first completion)"), Time, 1);
    add(QStringLiteral("ProcTime as the window shows it"), Name::ProcTimeShown, 0);
    add(QStringLiteral("last completion"), Name::LastCompletion, 1);
    // Paired by position with WorkerTimes: "TSecondThread result" goes with TSecondThread_ms, and
    // so on to the fifth. The loop runs to the end of this array, so a label added here needs its
    // counter there.
    const char* const workers[] = {"TSecondThread result", "TThirdThread result", "TFourthThread result",
                                   "TFifthThread result"};
    for (std::size_t worker = 0; worker < std::size(workers); ++worker)
        add(QLatin1String(workers[worker]), Name::WorkerTimes[worker], 1);
    add(QStringLiteral("the press itself (creating the workers)"), Name::Click, 2);
    // Two cells joined into one, each looked up separately, so one side can read "absent" while
    // the other shows its figure.
    table.rows.push_back(
        {QStringLiteral("first and last worker thread running"),
         Cell(report, press, Name::FirstStart, 2) + QStringLiteral(" .. ") + Cell(report, press, Name::LastStart, 2)});
    add(QStringLiteral("the same loop on a plain thread"), Name::PlainLoopTime, 1);
    add(QStringLiteral("ProcTime / plain loop"), Name::VsPlainLoop, 3);
    section.tables.push_back(table);
    return section;
}

// Finds the runs by the prefix of their names and not from a fixed list, so whatever numbers of
// presses were measured appear, in the report's own order. The lone worker or any one run is
// enough to make the section.
std::optional<SectionRows> Scaling(const RunReport& report)
{
    const QString lone = Of(Name::LoneWorker);
    QStringList presses;
    for (const RunReport::Measurement& measurement : report.Measurements())
        if (measurement.name.startsWith(QLatin1String(Name::PressesPrefix)))
            presses << measurement.name;
    if (!report.Find(lone) && presses.isEmpty())
        return std::nullopt;
    SectionRows section{QStringLiteral("scaling"),
                        QStringLiteral("Scaling"),
                        QStringLiteral("Scaling: presses at once; completions in ms and against a lone worker measured "
                                       "just before;\nspeed-up: sums per second against one thread's; plain: the same "
                                       "loop on as many plain threads,\nno window, measured at once after (the "
                                       "machine's own ideal)"),
                        {},
                        {},
                        QStringList{lone} + presses};
    // The plain threads came in a later version: a report made before has no such columns.
    const bool plainMeasured = std::any_of(presses.begin(), presses.end(), [&](const QString& name) {
        return report.Get(name, Of(Name::PlainSpeedup)).has_value();
    });
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("presses"), QStringLiteral("workers"), QStringLiteral("first completion"),
                          QStringLiteral("last completion"), QStringLiteral("first/lone"), QStringLiteral("last/lone"),
                          QStringLiteral("speed-up")});
    if (plainMeasured)
        table.rows.front() << QStringLiteral("plain") << QStringLiteral("vs plain");
    // Counted after the optional plain columns are added: 7 without them, 9 with them. The lone
    // worker's row is padded to this width.
    const qsizetype columns = table.rows.front().size();
    // The lone worker has one completion, shown under "last completion"; "first completion" is
    // left blank. Its four cells are then padded with 3 empty ones, or 5 when the plain columns
    // are there, so that the row is as wide as the others.
    if (report.Find(lone)) {
        QStringList row{QStringLiteral("lone worker"), QStringLiteral("1"), QString(), Cell(report, lone, Time, 1)};
        while (row.size() < columns)
            row << QString();
        table.rows.push_back(row);
    }
    // The label is what follows the colon: "Scaling/Presses:8" gives "8". The run's own time is
    // its last completion, so that column reads Time while the first completion has a counter.
    for (const QString& name : presses) {
        QStringList row{name.mid(name.indexOf(QLatin1Char(':')) + 1), Cell(report, name, Name::Workers, 0, Spread::Hidden),
                        Cell(report, name, Name::FirstCompletion, 1), Cell(report, name, Time, 1),
                        Cell(report, name, Name::FirstVsLone, 2),     Cell(report, name, Name::LastVsLone, 2),
                        Cell(report, name, Name::Speedup, 2)};
        if (plainMeasured)
            row << Cell(report, name, Name::PlainSpeedup, 2) << Cell(report, name, Name::VsPlain, 2);
        table.rows.push_back(row);
    }
    // A version that flags its pairs as settled measures the plain threads too: where they are missing
    // there, the busy pairs left them out.
    const bool flagged = std::any_of(presses.begin(), presses.end(), [&](const QString& name) {
        return report.Find(name)->figures.count(Of(Name::Settled)) > 0;
    });
    // The check on presses keeps the note out of a section that holds the lone worker alone, where
    // missing plain columns say nothing about the version.
    if (!plainMeasured && !presses.isEmpty() && !flagged)
        section.notes << QStringLiteral("plain, vs plain: not in this report, written by a version that did not "
                                        "measure the plain threads yet");
    section.tables.push_back(table);
    return section;
}

std::optional<SectionRows> Lag(const RunReport& report)
{
    if (!AnyFound(report, LagLoads()))
        return std::nullopt;
    SectionRows section{QStringLiteral("lag"),
                        QStringLiteral("The UI thread's lag"),
                        QStringLiteral("Responsiveness: how late the UI thread's event loop takes a posted event, ms"),
                        {},
                        {},
                        LagLoads() + NiceZeroLoads()};
    // The known loads come first and in their fixed order, whatever the order in the report.
    // LagTable and the two floor tables each leave out the ones they have no figures for.
    std::vector<std::pair<QString, QString>> loads;
    for (const QString& name : LagLoads())
        loads.emplace_back(name, LagLoadLabel(name, report.CoresAllowed()));
    // A load of a later version's, under its own name.
    for (const RunReport::Measurement& measurement : report.Measurements())
        if (measurement.name.startsWith(QLatin1String(Name::LagPrefix)) && !LagLoads().contains(measurement.name)
            && !NiceZeroLoads().contains(measurement.name)) {
            // The "Lag/" prefix also fits the "Lag/Nice:0/" names, which Priority shows, and the
            // four loads added above. Both lists are therefore excluded before this point; without
            // that, the known loads would get a second row and the nice +0 ones would appear in
            // both sections.
            loads.emplace_back(measurement.name, LagLoadLabel(measurement.name, report.CoresAllowed()));
            section.measurements << measurement.name;
        }
    // The notes below call the floor's table the second and the loop's the last, so the tables
    // must be added in this order: the program's, the floor's, the loop's.
    section.tables.push_back(LagTable(report, loads));
    if (auto floor = FloorTable(report, loads)) {
        section.tables.push_back(*floor);
        section.notes << QStringLiteral("The second table is this machine's floor: the same loads on plain threads "
                                        "at the workers' priority, no toolkit, one thread woken every millisecond as "
                                        "the UI thread is, measured right after the program in each repeat. The "
                                        "program's lag over the floor's is what the program adds to the machine's own.");
    }
    if (auto loop = LoopTable(report, loads)) {
        section.tables.push_back(*loop);
        section.notes << QStringLiteral("The last table is the toolkit's floor: a bare event loop on the UI thread, "
                                        "probed as the program is, beside the same plain load, measured right after "
                                        "the machine's floor in each repeat. The program's lag over the loop's is the "
                                        "program's own, and what judges it.");
    }
    return section;
}

// Shows the loads run with the workers at nice +0, and the lone worker at both priorities when it
// was measured. Either kind is enough to make the section.
std::optional<SectionRows> Priority(const RunReport& report)
{
    const QString lone = Of(Name::PriorityThroughput);
    if (!report.Find(lone) && !AnyFound(report, NiceZeroLoads()))
        return std::nullopt;
    // As the run that made the report lowered its workers, which a report of an earlier build does not say.
    const QString nice = report.Context(QLatin1String(Name::ContextKey::WorkerNice));
    // A recorded increment of 10 reads "+10" in the caption and in the lone worker's label. A
    // report without the key gets the general words, so that no number is claimed for it.
    const QString lowered = nice.isEmpty() ? QStringLiteral("a lowered priority") : QStringLiteral("+") + nice;
    SectionRows section{QStringLiteral("priority"),
                        QStringLiteral("The workers' priority"),
                        QStringLiteral("The workers' priority: the same loads with the workers at the UI thread's "
                                       "(nice +0) instead of %1, ms")
                            .arg(lowered),
                        {},
                        {},
                        {}};
    // Each load named as at the workers' own priority.
    std::vector<std::pair<QString, QString>> loads;
    // The index is shifted by one to step over the idle load: NiceZeroLoads()[0],
    // "Lag/Nice:0/Workers:4", takes the label of LagLoads()[1], "Lag/Workers:4". A load added to
    // one list needs its partner at the matching place in the other.
    const QStringList& own = LagLoads();
    for (qsizetype load = 0; load < NiceZeroLoads().size(); ++load)
        loads.emplace_back(NiceZeroLoads()[load], LagLoadLabel(own[load + 1], report.CoresAllowed()));
    section.tables.push_back(LagTable(report, loads));
    if (report.Find(lone))
        section.tables.push_back({false,
                                  {{QStringLiteral("lone worker at ") + lowered, Cell(report, lone, Time, 1)},
                                   {QStringLiteral("lone worker at +0"), Cell(report, lone, Name::LoneWorkerNiceZero, 1)},
                                   {QStringLiteral("lowered / at +0"), Cell(report, lone, Name::NiceVsNiceZero, 3)}}});
    return section;
}

// One row for each burst the report holds, in the order of Name::Bursts. The measurement's own
// time is here the wait for the process to end, so p99 is read from its counter, unlike in
// LagTable.
std::optional<SectionRows> Burst(const RunReport& report)
{
    const QStringList bursts = Named({Name::Bursts[0], Name::Bursts[1], Name::Bursts[2], Name::Bursts[3]});
    if (!AnyFound(report, bursts))
        return std::nullopt;
    SectionRows section{QStringLiteral("burst"),
                        QStringLiteral("A burst of presses"),
                        QStringLiteral("Burst: 1000 presses 1 ms apart from outside the UI thread; the event-loop lag "
                                       "in the 3 s after, ms;\nthen the window closed or SIGTERM, and the ms to the "
                                       "process's end (with exit code 0)"),
                        {},
                        {},
                        {}};
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("computing at once"), QStringLiteral("end"), QStringLiteral("sent in"),
                          QStringLiteral("p50"), QStringLiteral("p99"), QStringLiteral("max"), QStringLiteral("notices"),
                          QStringLiteral("ended after")});
    for (const QString& name : bursts) {
        if (!report.Find(name))
            continue;
        // Cutting the prefix leaves the two parts the row is labelled by: "Burst/Limited/Close"
        // becomes "Limited/Close", whose part 0 is "Limited" and whose rest from part 1 is
        // "Close". Any other first part reads as "unlimited" and any other ending as "SIGTERM", so
        // a new kind of burst needs a case of its own here.
        const QString what = name.mid(qsizetype(std::char_traits<char>::length(Name::BurstPrefix)));
        table.rows.push_back(
            {what.section(QLatin1Char('/'), 0, 0) == QLatin1String("Limited") ? QStringLiteral("as the program limits")
                                                                              : QStringLiteral("unlimited"),
             what.section(QLatin1Char('/'), 1) == QLatin1String("Close") ? QStringLiteral("close") : QStringLiteral("SIGTERM"),
             Cell(report, name, Name::SendingTime, 0, Spread::Hidden), Cell(report, name, Name::LagP50, 2),
             Cell(report, name, Name::LagP99, 2), Cell(report, name, Name::LagMax, 2),
             Cell(report, name, Name::Notices, 0, Spread::Hidden), Cell(report, name, Time, 0)});
    }
    section.tables.push_back(table);
    return section;
}

// Puts two measurements in one table, each adding its rows only if the report holds it. Both use
// the same memory counter names, so the measurement passed to add is what tells memory at first
// paint from memory after 1 s.
std::optional<SectionRows> Startup(const RunReport& report)
{
    const QString paint = Of(Name::StartupFirstPaint);
    const QString settled = Of(Name::StartupSettled);
    if (!report.Find(paint) && !report.Find(settled))
        return std::nullopt;
    SectionRows section{QStringLiteral("startup"),
                        QStringLiteral("Start-up"),
                        QStringLiteral("Start-up: the program against a bare Qt window of its size, each started afresh"),
                        {},
                        {},
                        {}};
    SectionRows::Table table{false, {}};
    const auto add = [&](const QString& measurement, const char* label, const char* figure, int decimals) {
        table.rows.push_back({QLatin1String(label), Cell(report, measurement, figure, decimals)});
    };
    if (report.Find(paint)) {
        add(paint, "exec to first paint, program, ms", Time, 1);
        add(paint, "exec to first paint, bare window, ms", Name::BareFirstPaint, 1);
        add(paint, "exec to first paint, bare window with a label, ms", Name::BareTextFirstPaint, 1);
        add(paint, "first paint, program / bare window", Name::PaintVsBare, 2);
        add(paint, "first paint, program / bare window with a label", Name::PaintVsBareText, 2);
        add(paint, "processor time to first paint, program, ms", Name::CpuTime, 1);
        add(paint, "processor time to first paint, bare window, ms", Name::BareCpuTime, 1);
        add(paint, "peak memory to first paint, program, MiB", Name::PeakRss, 1);
        add(paint, "peak memory to first paint, bare window, MiB", Name::BarePeakRss, 1);
        add(paint, "peak memory to first paint, program / bare", Name::RssVsBare, 2);
    }
    if (report.Find(settled)) {
        add(settled, "peak memory after 1 s, zenthoral, MiB", Name::PeakRss, 1);
        add(settled, "peak memory after 1 s, bare window, MiB", Name::BarePeakRss, 1);
        add(settled, "peak memory after 1 s, bare window with a label, MiB", Name::BareTextPeakRss, 1);
        add(settled, "peak memory after 1 s, zenthoral / bare", Name::RssVsBare, 2);
        add(settled, "peak memory after 1 s, zenthoral / bare with a label", Name::RssVsBareText, 2);
        // The settled measurement's own time is how long the program took to end, while that of
        // the first paint is the paint itself.
        add(settled, "zenthoral's end after SIGTERM, ms", Time, 1);
    }
    section.tables.push_back(table);
    return section;
}

std::optional<SectionRows> Throughput(const RunReport& report)
{
    const QString one = Of(Name::ThroughputOneThread);
    const QString all = Of(Name::ThroughputAllThreads);
    if (!report.Find(one) && !report.Find(all))
        return std::nullopt;
    SectionRows section{QStringLiteral("throughput"),
                        QStringLiteral("Throughput"),
                        QStringLiteral("Throughput: the loop on plain threads, each computing it again and again for a "
                                       "fixed time; sums\ncompleted per second, as sysbench and 7-Zip count (work done "
                                       "in a fixed time)"),
                        {},
                        {},
                        {one, all}};
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("threads"), QStringLiteral("sums per second"), QStringLiteral("vs one thread")});
    if (report.Find(one))
        table.rows.push_back({QStringLiteral("one thread"), Cell(report, one, Name::SumsPerSecond, 2), QString()});
    // The number of threads goes inside the label, so its spread is hidden: with 8 threads it
    // reads "all 8 threads".
    if (report.Find(all))
        table.rows.push_back({QStringLiteral("all %1 threads").arg(Cell(report, all, Name::Threads, 0, Spread::Hidden)),
                              Cell(report, all, Name::SumsPerSecond, 2), Cell(report, all, Name::VsOneThread, 2)});
    section.tables.push_back(table);
    return section;
}

} // namespace

std::vector<SectionRows> ReportSections(const RunReport& report)
{
    std::vector<SectionRows> sections;
    // The order here is the order of the sections in the result. The list needs a single element
    // type, so a new builder must take and return exactly what these do.
    for (const auto build : {Press, Scaling, Lag, Priority, Burst, Startup, Throughput}) {
        QStringList absent;
        // The list is new for each builder, so a reason is dropped as a repeat only within its
        // section and can appear again in the next. The pointer is cleared straight after the call
        // because the list is local to this pass of the loop.
        absentNotes = &absent;
        auto section = build(report);
        absentNotes = nullptr;
        if (!section)
            continue;
        // Added after the builder's own notes, so the explanations of the tables come before the
        // reasons for missing figures.
        section->notes << absent;
        sections.push_back(std::move(*section));
    }
    return sections;
}

// Lists the context in three steps: the known keys under readable labels and in this order, then
// the load average, then whatever other keys the report carries. Keys with no value get no row.
SectionRows MachineRows(const RunReport& report)
{
    namespace Key = Name::ContextKey;
    const std::pair<const char*, const char*> known[] = {
        {Key::HostName, "Host"},
        {Key::Date, "Date"},
        {Key::CpuModel, "CPU model"},
        {Key::CoresAllowed, "Cores allowed"},
        {Key::Cpus, "Cores allowed, by number"},
        {Key::CoresOnline, "Cores online"},
        {Key::Smt, "SMT"},
        {Key::Governor, "Frequency governor"},
        {Key::MinMhz, "Lowest frequency, MHz"},
        {Key::MaxMhz, "Highest frequency, MHz"},
        {Key::MhzPerCpu, "Frequency read by the benchmark library, MHz"},
        {Key::CpuScalingEnabled, "Frequency scaling on"},
        {Key::Kernel, "Kernel"},
        {Key::QtVersion, "Qt version"},
        {Key::Compiler, "Compiler"},
        {Key::CompilerFlags, "Compiler flags"},
        {Key::BuildType, "Build type"},
        {Key::LibraryBuildType, "Google Benchmark library build"},
        {Key::Version, "Program version"},
        {Key::Repeats, "Repeats of each measurement"},
        {Key::ExpectedSum, "Expected sum"},
        {Key::WorkerNice, "Workers' nice increment over the UI thread"},
        {Key::WorkerSlice, "Workers' scheduler slice, ms"},
    };
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("what"), QStringLiteral("value")});
    // Starts with the keys that must not turn up among the leftovers: the load average has its own
    // row below, and the other four are left out of the table. The loop adds each known key too,
    // even one without a value.
    std::set<QString> shown{QLatin1String(Key::Caches), QLatin1String(Key::Executable), QLatin1String(Key::LoadAverage),
                            QLatin1String(Key::Format), QLatin1String(Key::NumCpus)};
    for (const auto& [key, label] : known) {
        shown.insert(QLatin1String(key));
        const QString value = report.Context(QLatin1String(key));
        if (!value.isEmpty())
            table.rows.push_back({QLatin1String(label), value});
    }
    // The load average is an array in the JSON, so it is read from the raw context, number by
    // number: 0.5 becomes "0.50". A missing key gives an empty array and so no row.
    QStringList load;
    for (const QJsonValue& value : report.RawContext().value(QLatin1String(Key::LoadAverage)).toArray())
        load << QString::number(value.toDouble(), 'f', 2);
    if (!load.isEmpty())
        table.rows.push_back({QStringLiteral("Load average at start (1, 5, 15 min)"), load.join(QStringLiteral(", "))});
    // What later versions add to the context is shown under its own name.
    for (const QString& key : report.RawContext().keys())
        if (!shown.count(key) && !report.Context(key).isEmpty())
            table.rows.push_back({key, report.Context(key)});
    return {QStringLiteral("machine"), QStringLiteral("Machine and build"), {}, {table}, {}, {}};
}

// Gives one row to each measurement that recorded either load figure, and names those measurements
// in the section. If none did, the section is still returned, but without a table.
SectionRows LoadRows(const RunReport& report)
{
    SectionRows section{QStringLiteral("load"),
                        QStringLiteral("Cores and other work"),
                        QStringLiteral("Cores used: the processor time the process got over the measurement's time. "
                                       "Other processes' load: the allowed cores' busy time less the process's own, "
                                       "over the same time."),
                        {},
                        {},
                        {}};
    SectionRows::Table table;
    table.rows.push_back({QStringLiteral("measurement"), QStringLiteral("cores used"),
                          QStringLiteral("other processes' load, cores"), QStringLiteral("neighbours")});
    for (const RunReport::Measurement& measurement : report.Measurements()) {
        const QString& name = measurement.name;
        const auto load = report.Get(name, Of(Name::OthersLoad));
        if (!load && !report.Get(name, Of(Name::CoresUsed)))
            continue;
        section.measurements << name;
        // Busy neighbours are named first, even where the load figure itself is missing. Without
        // them, "-" means the load is not known, which must not read as "quiet".
        table.rows.push_back({name, Cell(report, name, Name::CoresUsed, 2), Cell(report, name, Name::OthersLoad, 2),
                              measurement.Busy() ? QStringLiteral("busy: ") + measurement.busy.join(QStringLiteral("; "))
                              : !load            ? QStringLiteral("-")
                                                 : QStringLiteral("quiet")});
    }
    if (table.rows.size() > 1)
        section.tables.push_back(table);
    return section;
}

// Returns two lines, the run and then the machine. Each single arg call fills the lowest marker
// still open, so the calls must stay in the order of the numbers: 5 repeats with 4 cores allowed
// of 8 online read "5 repeats on 4 of 8 cores". The last call fills two markers at once.
QStringList RunHeading(const RunReport& report)
{
    const int repeats = report.Repeats();
    return {QStringLiteral("zenthoral-bench %1: %2 %3 on %4 of %5 cores (%6)")
                .arg(report.Context(QLatin1String(Name::ContextKey::Version)))
                .arg(repeats)
                .arg(repeats == 1 ? QStringLiteral("repeat") : QStringLiteral("repeats"))
                .arg(report.CoresAllowed())
                .arg(report.Context(QLatin1String(Name::ContextKey::CoresOnline)),
                     report.Context(QLatin1String(Name::ContextKey::Cpus))),
            QStringLiteral("%1, %2").arg(report.Context(QLatin1String(Name::ContextKey::CpuModel)),
                                         report.Context(QLatin1String(Name::ContextKey::Kernel)))};
}

// A single repeat has no quartiles, so the legend does not explain brackets for it.
QString SpreadLegend(const RunReport& report)
{
    return report.Repeats() == 1 ? QStringLiteral("Each figure: one measurement.")
                                 : QStringLiteral("Each figure: median [first quartile, third quartile] over the repeats.");
}

// Gives Cell's notes and ErrorLines the same wording, beginning with the mark that stands in the
// cell, so a reader can match the two.
QString NotMeasured(const QString& cause)
{
    return QLatin1String(NotMeasuredMark) + QStringLiteral(": ") + cause;
}

// One error of the program among them makes this false. The check for an empty list is needed
// because all_of is true of nothing, and a run without errors would otherwise count as one that
// failed to measure.
bool OnlyTheMeasurementFailed(const RunReport& report)
{
    const auto errors = report.ErrorsWithKinds();
    return !errors.empty()
           && std::all_of(errors.begin(), errors.end(), [](const RunReport::Error& error) { return error.OfTheMeasurement(); });
}

QString ErrorHeading(const RunReport& report)
{
    return OnlyTheMeasurementFailed(report) ? QStringLiteral("NOT MEASURED: errors of the measurement, not of the program")
                                            : QStringLiteral("ERRORS");
}

// Keeps the errors in the report's order and folds only neighbours that are equal: A, A, B, A
// gives "A (2 times)", "B", "A".
QStringList ErrorLines(const RunReport& report)
{
    std::vector<std::pair<QString, int>> errors;
    for (const RunReport::Error& kinded : report.ErrorsWithKinds()) {
        // Worded before the comparison, so an error of the measurement and one of the program with
        // the same message stay on separate lines.
        const QString error = kinded.OfTheMeasurement() ? NotMeasured(kinded.message) : kinded.message;
        if (!errors.empty() && errors.back().first == error)
            ++errors.back().second;
        else
            errors.emplace_back(error, 1);
    }
    QStringList lines;
    for (const auto& [error, times] : errors)
        lines << (times > 1 ? QStringLiteral("%1 (%2 times)").arg(error).arg(times) : error);
    return lines;
}

// Returns an empty string when nothing was measured or when any error is the program's own, since
// the claim could not then be made for every worker. Errors of the measurement alone do not
// withdraw it.
QString SumsRightLine(const RunReport& report)
{
    if (report.Measurements().empty() || (!report.Errors().empty() && !OnlyTheMeasurementFailed(report)))
        return {};
    // The sum as the run that checked it wrote it: the reading build's own could be another's.
    const QString expected = report.Context(QLatin1String(Name::ContextKey::ExpectedSum));
    return expected.isEmpty() ? QStringLiteral("Every worker's sum was right.")
                              : QStringLiteral("Every worker's sum was %1.").arg(expected);
}
