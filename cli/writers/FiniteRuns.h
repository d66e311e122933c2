#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// The runs as the reports write them: a figure that is not a number (the spread of a counter that is 0
// throughout, say) was never measured, so a counter without a value is left out, and a statistic whose
// time is not a number goes without its row. The JSON and the CSV hold the same rows and figures.
std::vector<benchmark::BenchmarkReporter::Run> FiniteRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs);
