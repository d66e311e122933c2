#pragma once

#include "measure/Machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

class TextTable;

// The report a person reads: the machine, then one table per section, each figure as the median and
// quartiles that Google Benchmark computed over the repeats, and every error at the end. Printed
// once all measurements are in.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    explicit TableReporter(Machine machine);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure {
        double median = NAN;
        double q1 = NAN;
        double q3 = NAN;
    };
    struct Row {
        std::map<std::string, Figure> figures; // "time", and each counter
        int samples = 0;
        int busy = 0; // repeats marked as measured on a busy machine
        bool aggregated = false;
        std::vector<std::string> errors;
    };

    const Row* Find(const std::string& name) const;
    enum class Spread { Shown, Hidden };
    static std::string Cell(const Row* row, const std::string& figure, int decimals,
                            Spread spread = Spread::Shown);
    void PrintPress(std::ostream& out) const;
    void PrintScaling(std::ostream& out) const;
    void PrintLag(std::ostream& out) const;
    // The lag table's rows: each load's benchmark name and label.
    void PrintLagTable(std::ostream& out, const std::vector<std::pair<const char*, std::string>>& loads) const;
    void PrintPriority(std::ostream& out) const;
    void PrintBurst(std::ostream& out) const;
    void PrintStartup(std::ostream& out) const;
    void PrintThroughput(std::ostream& out) const;
    // Under a section's table: those of its rows during which other processes kept the allowed cores busy.
    void PrintBusyNeighbours(std::ostream& out, const std::vector<std::string>& names) const;
    void PrintErrors(std::ostream& out) const;

    const Machine machine_;
    std::map<std::string, Row> rows_;
    std::vector<std::string> order_;
};
