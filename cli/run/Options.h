#pragma once

#include "cli/report/ReportFormat.h"

#include <optional>
#include <sched.h>
#include <string>
#include <vector>

// What a run of zenthoral-bench measures and how it reports.
struct Options {
    int repeats = 10;
    bool press = true;
    bool scaling = true;
    bool lag = true;
    bool burst = false; // four programs of four seconds each a repeat: asked for by name, or with "all"
    bool startup = true;
    bool throughput = false; // sums in a fixed time on plain threads: asked for by name, or with "all"
    double throughputSeconds = 5; // how long each throughput measurement computes
    std::vector<int> presses; // the press counts of the scaling section; empty: 1, 2, 4 .. cores, 2 x cores
    std::optional<cpu_set_t> cpus; // the cores to pin the process to; none: the ones it was given
    ReportFormat format = ReportFormat::Table;
    std::string out; // a second report, written to this file; empty: none
    ReportFormat outFormat = ReportFormat::Json;
    bool progress = true;
    bool save = false; // keep the JSON report among this machine's saved results
};

// Reads the command line into options. Returns the exit code when the program has nothing more to do:
// 0 after --help or --version, 2 after a mistake in the command line, with the reason on standard error.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);
