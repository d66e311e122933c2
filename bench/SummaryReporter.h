#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// The console report cut down to each benchmark's median and spread, followed by the figures that
// matter for the worker loop: what its stop check costs, how it compares with the fastest
// alternative that gives the same sum, and the time of a Synchronize round trip.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter();

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Series {
        std::vector<double> cpuSeconds; // one per repetition
        std::vector<double> realSeconds;
        std::string error;
        bool sameSum = true;
        long long sum = -1; // the loop's result, where the benchmark reports one
        double ratio = NAN; // paired benchmarks: median and quartiles of the blocks' time ratios
        double q1 = NAN;
        double q3 = NAN;
    };

    const Series* Find(const std::string& name) const;
    void PrintLoops() const;
    void PrintPairsAndTargets() const;
    void PrintRoundTrips() const;

    std::map<std::string, Series> series_;
    std::vector<std::string> order_;
};
