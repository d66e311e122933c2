#include "CsvReporter.h"

#include "cli/report/NumberText.h"
#include "cli/writers/FiniteRuns.h"

#include <algorithm>
#include <ostream>

namespace {

// A field in double quotes, each quote in it doubled, as RFC 4180 has it.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string Number(double value)
{
    return NumberText::Significant(value, 9);
}

} // namespace

bool CsvReporter::ReportContext(const Context& /*context*/)
{
    return true;
}

void CsvReporter::ReportRuns(const std::vector<Run>& runs)
{
    // The rows and figures the JSON holds: a figure that is not a number leaves its cell empty.
    for (const Run& run : FiniteRuns(runs)) {
        runs_.push_back(run);
        for (const auto& [name, counter] : run.counters)
            if (std::find(counters_.begin(), counters_.end(), name) == counters_.end())
                counters_.push_back(name);
    }
}

void CsvReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    out << "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,"
           "error_message";
    for (const std::string& counter : counters_)
        out << ',' << Quoted(counter);
    out << '\n';
    for (const Run& run : runs_) {
        out << Quoted(run.benchmark_name()) << ',';
        if (run.error_occurred) {
            out << ",,,,,,,"
                << "true," << Quoted(run.error_message);
        } else {
            // A spread in per cent (the cv) is a plain ratio, not a time per iteration, as in the JSON.
            const bool ratio = run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::kPercentage;
            out << run.iterations << ',' << Number(ratio ? run.real_accumulated_time : run.GetAdjustedRealTime()) << ','
                << Number(ratio ? run.cpu_accumulated_time : run.GetAdjustedCPUTime()) << ','
                << benchmark::GetTimeUnitString(run.time_unit) << ",,," << Quoted(run.report_label) << ",false,";
        }
        for (const std::string& counter : counters_) {
            out << ',';
            const auto found = run.counters.find(counter);
            if (!run.error_occurred && found != run.counters.end())
                out << Number(found->second.value);
        }
        out << '\n';
    }
    out.flush();
}
