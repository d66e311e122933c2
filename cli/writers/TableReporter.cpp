/*
 * Gathers benchmark runs into one row per function name and prints them together as a text report.
 * ReportRuns fills rows_ and order_, at first from the single repeats and then from the aggregates
 * that replace them. Finalize prints the heading and calls the section printers, which only read
 * that state, so it has to come after the last ReportRuns. A section with none of its rows prints
 * nothing, while a figure missing from a printed row reads "-". A benchmark that only failed still
 * has a row, so its section appears with dashes.
 */
#include "TableReporter.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/report/LagLoadLabel.h"
#include "cli/report/NumberText.h"
#include "cli/report/ReportNames.h"
#include "cli/writers/TextTable.h"
#include "measure/ExpectedSum.h"
#include "platform/ThreadPriority.h"

#include <ostream>

namespace {

constexpr const char* Time = "time";

// The comparison stops at the end of the text, so a text shorter than the prefix gives false and
// does not throw.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TableReporter::TableReporter(Machine machine)
    : machine_(std::move(machine))
{
}

// Returning true lets the benchmarks go ahead. Nothing is printed yet, because the heading needs
// the number of repeats, which is known only in Finalize.
bool TableReporter::ReportContext(const Context& /*context*/)
{
    return true;
}

// A benchmark's repeats and aggregates may come in one call or in several, since what is known of
// it stays in its Row between calls. With repeats of 10, 14 and 12 the median field holds 10, then
// 14, then 12; the first median or quartile aggregate clears that and the true median takes its
// place.
void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        const std::string name = run.run_name.function_name;
        // This has to come before rows_[name], which creates the entry. Thus order_ holds each
        // name once, in the order first seen, whereas the map sorts by name.
        if (!rows_.count(name))
            order_.push_back(name);
        Row& row = rows_[name];
        // A failed run leaves its message but no sample and no figure, so it cannot distort the
        // figures of the repeats that succeeded.
        if (run.error_occurred) {
            row.errors.push_back(run.error_message);
            continue;
        }
        // Points at the one of the three values this run supplies, so the time and all counters
        // are stored by the same lines below.
        double Figure::*field = nullptr;
        if (run.run_type == Run::RT_Iteration) {
            ++row.samples;
            row.busy += run.report_label == ReportNames::MachineBusy ? 1 : 0;
            field = &Figure::median; // stands for the median until the aggregates come
        } else if (run.aggregate_name == "median") {
            field = &Figure::median;
        } else if (run.aggregate_name == "q1") {
            field = &Figure::q1;
        } else if (run.aggregate_name == "q3") {
            field = &Figure::q3;
        }
        // Aggregates other than the median and the quartiles have no field and stop here, before
        // they could mark the row as aggregated. A repeat that comes after the aggregates still
        // counts as a sample but must not overwrite the median.
        if (!field || (run.run_type == Run::RT_Iteration && row.aggregated))
            continue;
        // Clearing only once, at the first aggregate kept, drops the last repeat's values without
        // losing a median or quartile stored just before.
        if (run.run_type == Run::RT_Aggregate && !row.aggregated) {
            row.aggregated = true;
            row.figures.clear();
        }
        // The library gives the time in the unit the benchmark was set to, and nothing here
        // converts it, so a benchmark whose time is printed under a heading in ms has to use
        // milliseconds.
        row.figures[Time].*field = run.GetAdjustedRealTime();
        for (const auto& [counter, value] : run.counters)
            row.figures[counter].*field = value.value;
    }
}

// Null means that no run of this name was reported, not even a failed one. The pointer stays good
// while the sections print, because they do not change rows_.
const TableReporter::Row* TableReporter::Find(const std::string& name) const
{
    const auto found = rows_.find(name);
    return found == rows_.end() ? nullptr : &found->second;
}

// "median [first quartile, third quartile]"; the median alone from a single sample; "-" without one.
std::string TableReporter::Cell(const Row* row, const std::string& figure, int decimals, Spread spread)
{
    // Several samples without aggregates also give "-", because the median field then holds merely
    // the last repeat. One good sample beside failed ones is still shown. A null row is accepted,
    // so callers may pass the result of Find unchecked.
    if (!row || (row->samples > 1 && !row->aggregated) || !row->figures.count(figure))
        return "-";
    const Figure& value = row->figures.at(figure);
    // The entry can exist without a median, for instance when only a quartile came with this
    // counter.
    if (std::isnan(value.median))
        return "-";
    std::string cell = NumberText::Fixed(value.median, decimals);
    // After a single sample q1 is still NaN, so no brackets appear. Only q1 is tested: the two
    // quartiles are expected to come together. With one decimal, a median of 12.5 and quartiles of
    // 12 and 13 read "12.5 [12.0, 13.0]".
    if (spread == Spread::Shown && !std::isnan(value.q1))
        cell += " [" + NumberText::Fixed(value.q1, decimals) + ", " + NumberText::Fixed(value.q3, decimals) + "]";
    return cell;
}

void TableReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    // The largest number of repeats of any benchmark, failed ones included: 4 samples and 1 error
    // count as 5. Without rows it stays 0, and the heading says "0 repeats".
    int repeats = 0;
    for (const auto& [name, row] : rows_)
        repeats = std::max(repeats, row.samples + int(row.errors.size()));
    out << "zenthoral-bench " << machine_.version << ": " << repeats << (repeats == 1 ? " repeat" : " repeats")
        << " on " << machine_.coresAllowed << " of " << machine_.coresOnline << " cores (" << machine_.cpus << ")\n"
        << machine_.cpuModel << ", " << machine_.kernel << '\n'
        << (repeats == 1 ? "Each figure: one measurement.\n"
                         : "Each figure: median [first quartile, third quartile] over the repeats.\n");
    PrintPress(out);
    PrintScaling(out);
    PrintLag(out);
    PrintPriority(out);
    PrintBurst(out);
    PrintStartup(out);
    PrintThroughput(out);
    PrintErrors(out);
    out.flush();
}

// All figures come from the one Press row, so the table runs downwards with a figure per line
// instead of a benchmark per line.
void TableReporter::PrintPress(std::ostream& out) const
{
    const Row* press = Find(ReportNames::Press);
    if (!press)
        return;
    out << "\nPer press: one press of \"Begin Processing\", four workers, ms from the press\n";
    TextTable table;
    table.Add({"ProcTime (first completion)", Cell(press, Time, 1)});
    table.Add({"ProcTime as the window shows it", Cell(press, ReportNames::ProcTimeShown, 0)});
    table.Add({"last completion", Cell(press, ReportNames::LastCompletion, 1)});
    const std::array<const char*, 4> workers{"TSecondThread result", "TThirdThread result", "TFourthThread result",
                                             "TFifthThread result"};
    // The names here and ReportNames::WorkerTimes are matched by index, so a change to the order
    // or number of one has to be made in the other.
    for (std::size_t worker = 0; worker < workers.size(); ++worker)
        table.Add({workers[worker], Cell(press, ReportNames::WorkerTimes[worker], 1)});
    table.Add({"the press itself (creating the workers)", Cell(press, ReportNames::Click, 2)});
    table.Add({"first and last worker thread running", Cell(press, ReportNames::FirstStart, 2) + " .. "
                                                         + Cell(press, ReportNames::LastStart, 2)});
    table.Add({"the same loop on a plain thread", Cell(press, ReportNames::PlainLoopTime, 1)});
    table.Add({"ProcTime / plain loop", Cell(press, ReportNames::VsPlainLoop, 3)});
    table.Print(out, "  ");
    PrintBusyNeighbours(out, {ReportNames::Press});
}

void TableReporter::PrintScaling(std::ostream& out) const
{
    const Row* lone = Find(ReportNames::LoneWorker);
    std::vector<std::string> presses;
    // Taken from order_ so the rows keep the order of measurement; the map would sort the names as
    // text, with 16 before 4.
    for (const std::string& name : order_)
        if (StartsWith(name, ReportNames::PressesPrefix))
            presses.push_back(name);
    // Either part is enough for the section: the lone worker without presses, or presses without
    // the lone worker.
    if (!lone && presses.empty())
        return;
    out << "\nScaling: presses at once; completions in ms and against a lone worker measured just before;\n"
           "speed-up: sums per second against one thread's; plain: the same loop on as many plain threads,\n"
           "no window, measured at once after (the machine's own ideal)\n";
    TextTable table;
    table.Add({"presses", "workers", "first completion", "last completion", "first/lone", "last/lone", "speed-up",
               "plain", "vs plain"});
    if (lone)
        table.Add({"lone worker", "1", "", Cell(lone, Time, 1), "", "", "", "", ""});
    for (const std::string& name : presses) {
        const Row* row = Find(name);
        // The row is labelled with what follows the first colon of the name, such as "16" for a
        // name ending in ":16". Without a colon, npos + 1 wraps to 0 and the whole name is used.
        table.Add({name.substr(name.find(':') + 1), Cell(row, ReportNames::Workers, 0, Spread::Hidden),
                   Cell(row, ReportNames::FirstCompletion, 1), Cell(row, Time, 1),
                   Cell(row, ReportNames::FirstVsLone, 2), Cell(row, ReportNames::LastVsLone, 2),
                   Cell(row, ReportNames::Speedup, 2), Cell(row, ReportNames::PlainSpeedup, 2),
                   Cell(row, ReportNames::VsPlain, 2)});
    }
    table.Print(out, "  ");
    // Find cannot return null here, because each of these names came from order_, and every name
    // there has a row.
    for (const std::string& name : presses)
        if (const Row* row = Find(name); row->busy > 0)
            out << "  " << name << ": " << row->busy << " of " << row->samples << " repeats "
                << ReportNames::MachineBusyLeftOut << '\n';
    // The lone worker joins the list only now, since the loops above treat each entry as a press.
    // If it was not measured, PrintBusyNeighbours passes over it.
    presses.insert(presses.begin(), ReportNames::LoneWorker);
    PrintBusyNeighbours(out, presses);
}

void TableReporter::PrintLag(std::ostream& out) const
{
    std::vector<std::pair<const char*, std::string>> loads;
    for (const char* name : {ReportNames::LagIdle, ReportNames::LagOnePress, ReportNames::LagHundred,
                             ReportNames::LagFourPerCore})
        loads.emplace_back(name, LagLoadLabel(QLatin1String(name), machine_.coresAllowed).toStdString());
    bool any = false;
    for (const auto& [name, label] : loads)
        any = any || Find(name);
    if (!any)
        return;
    out << "\nResponsiveness: how late the UI thread's event loop takes a posted event, ms\n";
    PrintLagTable(out, loads);
    // The loads at nice +0 are named here as well, although PrintPriority prints their table,
    // because that method adds no line on busy neighbours of its own.
    PrintBusyNeighbours(out, {ReportNames::LagIdle, ReportNames::LagOnePress, ReportNames::LagHundred,
                              ReportNames::LagFourPerCore, ReportNames::LagNiceZeroOnePress,
                              ReportNames::LagNiceZeroHundred, ReportNames::LagNiceZeroFourPerCore});
}

void TableReporter::PrintLagTable(std::ostream& out, const std::vector<std::pair<const char*, std::string>>& loads) const
{
    TextTable table;
    table.Add({"load", "p50", "p99", "max", "samples"});
    for (const auto& [name, label] : loads) {
        // A load that was not measured gets no line at all. The p99 column is the run's own time
        // in these benchmarks; in a burst the time is that of the ending, so PrintBurst reads p99
        // from a counter.
        if (const Row* row = Find(name))
            table.Add({label, Cell(row, ReportNames::LagP50, 2), Cell(row, Time, 2),
                       Cell(row, ReportNames::LagMax, 2), Cell(row, ReportNames::LagSamples, 0)});
    }
    table.Print(out, "  ");
}

void TableReporter::PrintPriority(std::ostream& out) const
{
    // Under its own heading, each load named as at the workers' own priority.
    std::vector<std::pair<const char*, std::string>> loads;
    // The first name of each pair finds the figures and the second only supplies the label, so the
    // rows can be compared with those of PrintLag.
    for (const auto& [niceZero, lowered] : {std::pair{ReportNames::LagNiceZeroOnePress, ReportNames::LagOnePress},
                                            std::pair{ReportNames::LagNiceZeroHundred, ReportNames::LagHundred},
                                            std::pair{ReportNames::LagNiceZeroFourPerCore, ReportNames::LagFourPerCore}})
        loads.emplace_back(niceZero, LagLoadLabel(QLatin1String(lowered), machine_.coresAllowed).toStdString());
    const Row* lone = Find(ReportNames::PriorityThroughput);
    bool any = lone;
    for (const auto& [name, label] : loads)
        any = any || Find(name);
    if (!any)
        return;
    out << "\nThe workers' priority: the same loads with the workers at the UI thread's (nice +0) instead of +"
        << DefaultWorkerNiceIncrement << ", ms\n";
    PrintLagTable(out, loads);
    if (!lone)
        return;
    TextTable throughput;
    // One benchmark holds both measurements: its time is the worker at the lowered priority, and a
    // counter is the worker at +0.
    throughput.Add({"lone worker at +" + std::to_string(DefaultWorkerNiceIncrement), Cell(lone, Time, 1)});
    throughput.Add({"lone worker at +0", Cell(lone, ReportNames::LoneWorkerNiceZero, 1)});
    throughput.Add({"lowered / at +0", Cell(lone, ReportNames::NiceVsNiceZero, 3)});
    throughput.Print(out, "  ");
}

void TableReporter::PrintBurst(std::ostream& out) const
{
    bool any = false;
    for (const char* name : ReportNames::Bursts)
        any = any || Find(name);
    if (!any)
        return;
    out << "\nBurst: 1000 presses 1 ms apart from outside the UI thread; the event-loop lag in the 3 s after, ms;\n"
           "then the window closed or SIGTERM, and the ms to the process's end (with exit code 0)\n";
    TextTable table;
    table.Add({"computing at once", "end", "sent in", "p50", "p99", "max", "notices", "ended after"});
    for (const char* name : ReportNames::Bursts) {
        const Row* row = Find(name);
        if (!row)
            continue;
        // Only the prefix's length is cut off, so each name in Bursts has to begin with it. A rest
        // of "Limited/Close" splits at the slash into "as the program limits" and "close"; any
        // other words fall to "unlimited" and "SIGTERM".
        const std::string what = std::string(name).substr(std::string(ReportNames::BurstPrefix).size());
        const std::size_t slash = what.find('/');
        table.Add({what.substr(0, slash) == "Limited" ? "as the program limits" : "unlimited",
                   what.substr(slash + 1) == "Close" ? "close" : "SIGTERM",
                   Cell(row, ReportNames::SendingTime, 0, Spread::Hidden), Cell(row, ReportNames::LagP50, 2),
                   Cell(row, ReportNames::LagP99, 2), Cell(row, ReportNames::LagMax, 2),
                   Cell(row, ReportNames::Notices, 0, Spread::Hidden), Cell(row, Time, 0)});
    }
    table.Print(out, "  ");
}

void TableReporter::PrintStartup(std::ostream& out) const
{
    // Two benchmarks share this table, and either can be missing. Their time means different
    // things: up to the first paint in one, from SIGTERM to the end in the other.
    const Row* paint = Find(ReportNames::StartupFirstPaint);
    const Row* settled = Find(ReportNames::StartupSettled);
    if (!paint && !settled)
        return;
    out << "\nStart-up: the program against a bare Qt window of its size, each started afresh\n";
    TextTable table;
    if (paint) {
        table.Add({"exec to first paint, program, ms", Cell(paint, Time, 1)});
        table.Add({"exec to first paint, bare window, ms", Cell(paint, ReportNames::BareFirstPaint, 1)});
        table.Add({"exec to first paint, bare window with a label, ms",
                   Cell(paint, ReportNames::BareTextFirstPaint, 1)});
        table.Add({"first paint, program / bare window", Cell(paint, ReportNames::PaintVsBare, 2)});
        table.Add({"first paint, program / bare window with a label", Cell(paint, ReportNames::PaintVsBareText, 2)});
        table.Add({"processor time to first paint, program, ms", Cell(paint, ReportNames::CpuTime, 1)});
        table.Add({"processor time to first paint, bare window, ms", Cell(paint, ReportNames::BareCpuTime, 1)});
        table.Add({"peak memory to first paint, program, MiB", Cell(paint, ReportNames::PeakRss, 1)});
        table.Add({"peak memory to first paint, bare window, MiB", Cell(paint, ReportNames::BarePeakRss, 1)});
        table.Add({"peak memory to first paint, program / bare", Cell(paint, ReportNames::RssVsBare, 2)});
    }
    if (settled) {
        table.Add({"peak memory after 1 s, zenthoral, MiB", Cell(settled, ReportNames::PeakRss, 1)});
        table.Add({"peak memory after 1 s, bare window, MiB", Cell(settled, ReportNames::BarePeakRss, 1)});
        table.Add({"peak memory after 1 s, bare window with a label, MiB",
                   Cell(settled, ReportNames::BareTextPeakRss, 1)});
        table.Add({"peak memory after 1 s, zenthoral / bare", Cell(settled, ReportNames::RssVsBare, 2)});
        table.Add({"peak memory after 1 s, zenthoral / bare with a label",
                   Cell(settled, ReportNames::RssVsBareText, 2)});
        table.Add({"zenthoral's end after SIGTERM, ms", Cell(settled, Time, 1)});
    }
    table.Print(out, "  ");
}

void TableReporter::PrintThroughput(std::ostream& out) const
{
    const Row* one = Find(ReportNames::ThroughputOneThread);
    const Row* all = Find(ReportNames::ThroughputAllThreads);
    if (!one && !all)
        return;
    out << "\nThroughput: the loop on plain threads, each computing it again and again for a fixed time; sums\n"
           "completed per second, as sysbench and 7-Zip count (work done in a fixed time)\n";
    TextTable table;
    table.Add({"threads", "sums per second", "vs one thread"});
    if (one)
        table.Add({"one thread", Cell(one, ReportNames::SumsPerSecond, 2), ""});
    // The number of threads is itself a counter. Its spread is hidden because the figure becomes
    // part of the label, as in "all 16 threads".
    if (all)
        table.Add({"all " + Cell(all, ReportNames::Threads, 0, Spread::Hidden) + " threads",
                   Cell(all, ReportNames::SumsPerSecond, 2), Cell(all, ReportNames::VsOneThread, 2)});
    table.Print(out, "  ");
    PrintBusyNeighbours(out, {ReportNames::ThroughputOneThread, ReportNames::ThroughputAllThreads});
}

// Joins the busy rows into a single line, separated by commas, and prints nothing when there are
// none. Names without a row are allowed, so callers can list all of a section's benchmarks.
void TableReporter::PrintBusyNeighbours(std::ostream& out, const std::vector<std::string>& names) const
{
    std::string busy;
    for (const std::string& name : names) {
        const Row* row = Find(name);
        const std::string load = Cell(row, ReportNames::OthersLoad, 1, Spread::Hidden);
        // The test for "-" has to come first: it rules out a null row and a missing load, either
        // of which would break the lookup after it. The threshold is applied to the unrounded
        // median, not to the text.
        if (load == "-" || !BesideBusyNeighbours(row->figures.at(ReportNames::OthersLoad).median))
            continue;
        busy += (busy.empty() ? "" : ", ") + name + " (" + load + BusyWithOtherWork + ")";
    }
    if (!busy.empty())
        out << "  busy neighbours:  " << busy << '\n';
}

// Only equal messages that follow one another are merged, in the order the benchmarks were first
// seen. Errors A, A, B, A print as A (2 times), B, A. A merged group can span several benchmarks,
// as the name is not part of the message.
void TableReporter::PrintErrors(std::ostream& out) const
{
    std::vector<std::pair<std::string, int>> errors;
    for (const std::string& name : order_)
        for (const std::string& error : rows_.at(name).errors) {
            if (!errors.empty() && errors.back().first == error)
                ++errors.back().second;
            else
                errors.emplace_back(error, 1);
        }
    // With no rows nothing was computed, so the line on the sums is left out too.
    if (errors.empty()) {
        if (!rows_.empty())
            out << "\nEvery worker's sum was " << ExpectedSum << ".\n";
        return;
    }
    out << "\nERRORS\n";
    for (const auto& [error, times] : errors)
        out << "  " << error << (times > 1 ? " (" + std::to_string(times) + " times)" : std::string()) << '\n';
}
