#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

// The reports of a run, held in memory until the run is over: a run cut short by a signal then writes
// none, never half of one or figures it did not finish. One reporter for standard output and, where
// asked, one for a file and one for the saved results, each filled with the runs as Google Benchmark reports them.
class HeldReport : public benchmark::BenchmarkReporter {
public:
    HeldReport(std::unique_ptr<BenchmarkReporter> display, std::unique_ptr<BenchmarkReporter> file,
               std::unique_ptr<BenchmarkReporter> saved = nullptr);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    std::string Display() const { return display_.text.str(); }
    std::string File() const { return file_.text.str(); }
    std::string Saved() const { return saved_.text.str(); }

private:
    struct Held {
        std::unique_ptr<BenchmarkReporter> reporter;
        std::ostringstream text;
    };

    Held display_;
    Held file_;
    Held saved_;
};
