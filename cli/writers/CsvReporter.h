#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Google Benchmark's CSV columns, with one column for every counter of the run. Its own CSV reporter
// takes its counter columns from the first benchmark alone and stops the program when a later one
// brings another counter, and it is on its way out of the library; so the rows are kept and written
// at the end, when every counter is known.
class CsvReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Run> runs_;
    std::vector<std::string> counters_;
};
