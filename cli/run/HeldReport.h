#pragma once

#include "cli/report/ReportFormat.h"
#include "cli/report/RunReport.h"
#include "cli/writers/CsvReporter.h"
#include "cli/writers/StrictJsonReporter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The report of a run, held in memory until the run is over: a run cut short by a signal then writes
// none, never half of one or figures it did not finish. The runs go into Google Benchmark's JSON, and at
// the end that JSON is read once into the report every output is made of: the table and the page render
// it; the JSON is itself; the CSV keeps Google Benchmark's own columns, from the runs. Each is rendered at
// the end of the run, while the application that draws the page's charts still runs.
class HeldReport : public benchmark::BenchmarkReporter {
public:
    explicit HeldReport(std::vector<ReportFormat> formats);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // The report in one of the formats asked for; nothing, with the reason in error, where the run's JSON
    // would not read.
    std::optional<std::string> Text(ReportFormat format, std::string* error) const;
    std::string Json() const { return jsonText_.str(); }

private:
    StrictJsonReporter json_;
    std::ostringstream jsonText_;
    std::unique_ptr<CsvReporter> csv_;
    std::ostringstream csvText_;
    std::vector<ReportFormat> formats_;
    std::map<ReportFormat, std::string> texts_;
    std::string error_;
};
