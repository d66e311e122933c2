#pragma once

#include <benchmark/benchmark.h>

#include <sstream>

// The report as one HTML page. The runs go through Google Benchmark's own JSON reporter first, and the
// page is made from that JSON at the end, by the same reader the comparison uses: the page shows what
// the JSON report holds, nothing else.
class HtmlReporter : public benchmark::BenchmarkReporter {
public:
    HtmlReporter();

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::ostringstream json_;
    benchmark::JSONReporter jsonReporter_;
};
