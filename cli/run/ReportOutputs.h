#pragma once

#include "cli/run/HeldReport.h"
#include "cli/run/OutputFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

struct Options;

// Where the reports go: standard output, and the --out file when one is named. Both are opened before
// anything is measured, so that a file that cannot be written costs no run; every write to them is
// checked, and so are their final flush and close. The program opens the file itself rather than
// leaving it to Google Benchmark, which checks none of this and stops the program with its own words.
class ReportOutputs {
public:
    // Standard output and the --out file; on failure, the reason is on standard error and the exit code
    // is returned: 2 for a file the command line names, 1 for a closed standard output.
    std::optional<int> Open(const Options& options);
    // The one reporter to give Google Benchmark: it holds each report in memory until the run is over,
    // so that a run cut short writes none, never half of one.
    benchmark::BenchmarkReporter* Reporter(const Options& options);
    // Writes the reports, flushes and closes both; 0 when everything was written, 1 with the reasons on
    // standard error.
    int Close();
    // The JSON kept for the saved results.
    std::string Saved() const;
    // A run cut short: writes nothing, leaves a file that was there as it was and removes one it made.
    void Discard();

private:
    std::unique_ptr<OutputFile> standardOutput_;
    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<HeldReport> reporter_;
    ReportFormat format_ = ReportFormat::Table;
    ReportFormat outFormat_ = ReportFormat::Json;
};
