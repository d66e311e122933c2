#pragma once

#include <benchmark/benchmark.h>

class RunErrors;

// Google Benchmark's JSON, kept to strict JSON: the library writes a figure that is not a number as a
// bare NaN or Infinity, which JSON has no word for and its readers reject. Such a figure was never
// measured (the spread of a counter that is 0 throughout, say), so a counter without a value is left
// out, and a statistic whose time is not a number goes without its entry. An entry with an error also
// names its kind (cli/report/ErrorKind.h) in "error_kind", as the run's errors hold it, so that a reader
// tells a failure of the program from one of the measurement without reading the words. This JSON is
// the one source of every output: the table, the CSV and the page are read from it (writers/ReportRender.h).
class StrictJsonReporter : public benchmark::JSONReporter {
public:
    explicit StrictJsonReporter(const RunErrors& errors)
        : errors_(errors)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override;

private:
    const RunErrors& errors_;
};
