/*
 * Collects benchmark runs as they are reported and turns them into a summary once all have
 * finished. ReportRuns stores each repetition's times and counters in series_, keyed by benchmark
 * name, with order_ keeping the names in order of first arrival, and passes a reduced selection on
 * to the console. Finalize then prints three sections from that store, so they see complete data
 * only after the last ReportRuns. The sections look benchmarks up by literal names and prefixes,
 * which must match the registered names exactly.
 */
#include "SummaryReporter.h"

#include "measure/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <unistd.h>

namespace {

using Statistics::Median;

// Standard deviation over mean, the spread that says how far a ratio of two medians can be trusted.
double Spread(const std::vector<double>& values)
{
    // The sample deviation divides by size - 1, so one value has no spread and gives NAN. For 9,
    // 10 and 11 the mean is 10, the squares sum to 2, and the result is sqrt(2 / 2) / 10 = 0.1.
    if (values.size() < 2)
        return NAN;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (values.size() - 1)) / mean;
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Percent(double ratio)
{
    // NAN stands for a missing measurement throughout, and this is where it becomes readable text.
    // A ratio of 1.034 prints as "+3.40 %", one of 0.98 as "-2.00 %".
    if (std::isnan(ratio))
        return "n/a";
    return Format("%+.2f %%", (ratio - 1) * 100);
}

// For a ratio whose excess over 1 must not exceed limit.
std::string ExcessVerdict(double ratio, double limit)
{
    return Statistics::Verdict(ratio - 1, limit);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

SummaryReporter::SummaryReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // function_name leaves out suffixes such as the iteration count, so the literal lookups
        // below still match. The thread count is added back because the one- and four-thread
        // Synchronize benchmarks share a name and would otherwise fall into one series.
        std::string name = run.run_name.function_name;
        if (run.threads > 1)
            name += "/threads:" + std::to_string(run.threads);
        const bool single = run.repetitions <= 1;
        // Only real repetitions enter the series; the library's aggregates would otherwise be
        // counted as further samples.
        if (run.run_type == Run::RT_Iteration) {
            if (!series_.count(name))
                order_.push_back(name);
            Series& series = series_[name];
            if (run.error_occurred) {
                series.error = run.error_message;
            } else {
                // The adjusted times are per iteration in the run's own unit, and the multiplier
                // is units per second: 12.5 ms becomes 12.5 / 1000 = 0.0125 s.
                const double toSeconds = 1 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                series.cpuSeconds.push_back(run.GetAdjustedCPUTime() * toSeconds);
                series.realSeconds.push_back(run.GetAdjustedRealTime() * toSeconds);
                const auto counter = [&run](const char* counterName) {
                    const auto found = run.counters.find(counterName);
                    return found == run.counters.end() ? NAN : found->second.value;
                };
                // One deviating repetition marks the whole series for good. A benchmark without
                // the counter yields NAN and keeps the default of true.
                if (const double same = counter("same_sum"); !std::isnan(same) && same != 1)
                    series.sameSum = false;
                if (const double sum = counter("sum"); !std::isnan(sum))
                    series.sum = std::llround(sum);
                series.ratio = counter("ratio");
                series.q1 = counter("q1");
                series.q3 = counter("q3");
            }
        }
        // With repetitions, only the median and cv rows reach the console. A single run has no
        // such aggregates and is shown itself, and errors are shown in either case.
        if (single || run.error_occurred
            || (run.run_type == Run::RT_Aggregate && (run.aggregate_name == "median" || run.aggregate_name == "cv")))
            shown.push_back(run);
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

const SummaryReporter::Series* SummaryReporter::Find(const std::string& name) const
{
    // Null covers three cases alike: unknown name, failed benchmark, no samples. A non-null result
    // therefore has at least one CPU time to take a median of.
    const auto found = series_.find(name);
    return found == series_.end() || !found->second.error.empty() || found->second.cpuSeconds.empty() ? nullptr
                                                                                                      : &found->second;
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    PrintLoops();
    PrintPairsAndTargets();
    PrintRoundTrips();
}

// Loops are compared by thread CPU time: on a shared machine wall time also counts the time the
// thread was not running at all.
void SummaryReporter::PrintLoops() const
{
    std::vector<std::string> loops;
    for (const std::string& name : order_)
        if (StartsWith(name, "WorkerLoop/") || StartsWith(name, "Extended/") || StartsWith(name, "Shortcut/")
            || StartsWith(name, "Double/"))
            loops.push_back(name);
    if (loops.empty())
        return;

    std::ostream& out = GetOutputStream();
    const Series* built = Find("WorkerLoop/Built");
    // Without a usable built loop this stays NAN, and the "vs built" column reads "n/a" instead of
    // the section being dropped.
    const double builtTime = built ? Median(built->cpuSeconds) : NAN;

    out << "\nWorker loop, 2,000,000 steps in one thread (median CPU time over " << (built ? built->cpuSeconds.size() : 0)
        << " repetitions; spread = stddev/mean)\n";
    if (built)
        out << "  the built loop's sum: " << built->sum << '\n';
    std::sort(loops.begin(), loops.end(), [this](const std::string& a, const std::string& b) {
        const Series* sa = Find(a);
        const Series* sb = Find(b);
        // Failed loops sort after all measured ones. Two failed loops compare false both ways,
        // which keeps the ordering consistent as std::sort requires.
        if (!sa || !sb)
            return sa != nullptr;
        return Median(sa->cpuSeconds) < Median(sb->cpuSeconds);
    });
    for (const std::string& name : loops) {
        // Each name in order_ also has an entry in series_, since ReportRuns adds both together,
        // so at() finds it.
        const Series& series = series_.at(name);
        out << "  " << name << std::string(name.size() < 44 ? 44 - name.size() : 1, ' ');
        if (!series.error.empty()) {
            out << "ERROR: " << series.error << '\n';
            continue;
        }
        const double time = Median(series.cpuSeconds);
        out << Format("%8.2f ms", time * 1e3) << Format("  spread %4.1f %%", Spread(series.cpuSeconds) * 100) << "  vs built "
            << Percent(time / builtTime);
        if (!series.sameSum)
            out << "  (sum " << series.sum << ", not the built loop's)";
        out << '\n';
    }
}

// Ratios from paired blocks where there are any, since two loops timed apart on a shared machine
// differ by more than the margins asked about; the ratios of the medians beside them.
void SummaryReporter::PrintPairsAndTargets() const
{
    std::ostream& out = GetOutputStream();
    bool header = false;
    double worstPaired = NAN;
    std::string worstPairedName;
    for (const auto& [name, series] : series_) {
        if (!StartsWith(name, "Paired/"))
            continue;
        if (!header) {
            out << "\nPaired, blocks of A B B A in one thread (median of the blocks' ratios A/B, quartiles)\n";
            header = true;
        }
        out << "  " << name << std::string(name.size() < 44 ? 44 - name.size() : 1, ' ');
        if (!series.error.empty()) {
            out << "ERROR: " << series.error << '\n';
            continue;
        }
        out << Percent(series.ratio) << "  [" << Percent(series.q1) << ", " << Percent(series.q3) << "]\n";
        // Built:Bare is left out because it measures the stop check, not a rival loop. The negated
        // comparison is true while worstPaired is still NAN, so the first ratio is taken; after
        // 1.02, a ratio of 0.99 changes nothing.
        if (name != "Paired/Built:Bare" && !(series.ratio <= worstPaired)) {
            worstPaired = series.ratio;
            worstPairedName = name.substr(std::string("Paired/Built:").size());
        }
    }

    const Series* built = Find("WorkerLoop/Built");
    if (!built)
        return;
    const double builtTime = Median(built->cpuSeconds);
    const Series* fastest = nullptr;
    std::string fastestName;
    // Only loops that keep every operation and reproduce the sum compete here; Shortcut and Double
    // entries are excluded by the prefix.
    for (const std::string& name : order_)
        if (const Series* series = Find(name); series && StartsWith(name, "Extended/") && series->sameSum
                                               && (!fastest || Median(series->cpuSeconds) < Median(fastest->cpuSeconds))) {
            fastest = series;
            fastestName = name;
        }

    const Series* bare = Find("WorkerLoop/Bare");
    const Series* pairedBare = Find("Paired/Built:Bare");
    // The paired ratio wins over the ratio of medians, and NAN remains if neither bare measurement
    // exists.
    const double overhead = pairedBare ? pairedBare->ratio : bare ? builtTime / Median(bare->cpuSeconds) : NAN;
    out << "\nTargets\n  stop-check overhead (built vs bare)             " << Percent(overhead)
        << (pairedBare ? " paired" : " from the medians");
    if (pairedBare && bare)
        out << " (" << Percent(builtTime / Median(bare->cpuSeconds)) << " from the medians)";
    out << "   target <= 2 %: " << ExcessVerdict(overhead, 0.02) << '\n';

    const double fromMedians = fastest ? builtTime / Median(fastest->cpuSeconds) : NAN;
    // The less favourable figure is judged: 1.03 paired and 1.06 from the medians give an excess
    // of 0.06, above the 0.05 limit. If fromMedians is NAN, std::max returns its first argument,
    // so worstPaired must stay first.
    const double againstFastest = std::isnan(worstPaired) ? fromMedians : std::max(worstPaired, fromMedians);
    out << "  built vs fastest correct extended loop          ";
    if (!std::isnan(worstPaired))
        out << Percent(worstPaired) << " paired against " << worstPairedName << ", ";
    out << Percent(fromMedians) << " from the medians";
    if (fastest)
        out << " against " << fastestName;
    out << "   target <= 5 %: " << ExcessVerdict(againstFastest, 0.05) << '\n';
    // Here the built time is the divisor, the reverse of the target ratios above. If no series has
    // this exact name, the line is simply omitted.
    if (const Series* control = Find("Extended/fsqrt,fsin,fistp"))
        out << "  same operations as built, separate code (A/A)  " << Percent(Median(control->cpuSeconds) / builtTime)
            << " from the medians: how far two medians of one loop can lie apart here\n";
}

// A caller blocks while the UI thread runs its call, so a round trip is measured in wall time.
void SummaryReporter::PrintRoundTrips() const
{
    std::ostream& out = GetOutputStream();
    bool header = false;
    // The outer loop fixes the order of the groups, which the map's alphabetical order would not
    // give. The shared header is printed only once a matching series turns up.
    for (const char* group : {"Synchronize/", "Qt/", "CondVar/"}) {
        for (const auto& [name, series] : series_) {
            if (!StartsWith(name, group))
                continue;
            if (!header) {
                out << "\nRound trip to another thread and back (median wall time per call; with several callers,"
                       " wall time over all their calls)\n";
                header = true;
            }
            out << "  " << name << std::string(name.size() < 44 ? 44 - name.size() : 1, ' ');
            if (!series.error.empty())
                out << "ERROR: " << series.error << '\n';
            else
                out << Format("%8.2f us", Median(series.realSeconds) * 1e6)
                    << Format("  spread %4.1f %%", Spread(series.realSeconds) * 100) << '\n';
        }
    }
}
