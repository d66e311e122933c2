#pragma once

#include "cli/report/ReportFormat.h"

#include <array>
#include <QString>

#include <optional>
#include <sched.h>
#include <set>
#include <string>
#include <vector>

// The sections a run measures, under the names the command line, its help and its errors give them.
enum class Section { Press, Scaling, Lag, Burst, Startup, Throughput };
struct SectionName {
    Section section;
    const char* name;
    bool byDefault;
};
inline constexpr std::array<SectionName, 6> Sections{{
    {Section::Press, "press", true},
    {Section::Scaling, "scaling", true},
    {Section::Lag, "lag", true},
    {Section::Burst, "burst", false}, // four programs of four seconds each a repeat
    {Section::Startup, "startup", true},
    {Section::Throughput, "throughput", false}, // sums in a fixed time on plain threads
}};

// What a run of zenthoral-bench measures and how it reports.
struct Options {
    int repeats = 10;
    std::set<Section> sections = [] {
        std::set<Section> byDefault;
        for (const SectionName& known : Sections)
            if (known.byDefault)
                byDefault.insert(known.section);
        return byDefault;
    }();
    bool Runs(Section section) const { return sections.count(section) != 0; }
    double throughputSeconds = 5; // how long each throughput measurement computes
    std::vector<int> presses; // the press counts of the scaling section; empty: 1, 2, 4 .. cores, 2 x cores
    std::optional<cpu_set_t> cpus; // the cores to pin the process to; none: the ones it was given
    ReportFormat format = ReportFormat::Table;
    std::string out; // a second report, written to this file; empty: none
    ReportFormat outFormat = ReportFormat::Json; // --out-format, else as the file's extension names it
    bool progress = true;
    bool save = false; // keep the JSON report among this machine's saved results
};

// What --out gets: --out-format where given (asked), else the format the file's extension names, else
// JSON. Where the two disagree, the reason: a CSV file of HTML would surprise whoever opens it.
std::optional<QString> ReadOutFormat(const QString& out, const std::optional<ReportFormat>& asked, ReportFormat& into);

// Reads the command line into options. Returns the exit code when the program has nothing more to do:
// 0 after --help or --version, 2 after a mistake in the command line, with the reason on standard error.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);
