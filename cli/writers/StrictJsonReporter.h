#pragma once

#include <benchmark/benchmark.h>

// Google Benchmark's JSON, kept to strict JSON: the library writes a figure that is not a number as a
// bare NaN or Infinity, which JSON has no word for and its readers reject. Such a figure was never
// measured (a spread of a counter that is 0 throughout, say), so it is left out: a counter without its
// value, a statistic whose time is not a number without its row.
class StrictJsonReporter : public benchmark::JSONReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
};
