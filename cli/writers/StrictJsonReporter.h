#pragma once

#include <benchmark/benchmark.h>

// Google Benchmark's JSON, kept to strict JSON: the library writes a figure that is not a number as a
// bare NaN or Infinity, which JSON has no word for and its readers reject. Such a figure was never
// measured, so it is left out, as FiniteRuns has it.
class StrictJsonReporter : public benchmark::JSONReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
};
