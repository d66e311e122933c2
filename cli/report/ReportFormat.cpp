#include "ReportFormat.h"

#include "cli/writers/CsvReporter.h"
#include "cli/writers/HtmlReporter.h"
#include "cli/writers/StrictJsonReporter.h"
#include "cli/writers/TableReporter.h"

std::optional<ReportFormat> ParseReportFormat(std::string_view name)
{
    if (name == "table")
        return ReportFormat::Table;
    if (name == "json")
        return ReportFormat::Json;
    if (name == "csv")
        return ReportFormat::Csv;
    if (name == "html")
        return ReportFormat::Html;
    return std::nullopt;
}

std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(ReportFormat format, const Machine& machine)
{
    switch (format) {
    case ReportFormat::Json:
        return std::make_unique<StrictJsonReporter>();
    case ReportFormat::Csv:
        return std::make_unique<CsvReporter>();
    case ReportFormat::Html:
        return std::make_unique<HtmlReporter>();
    case ReportFormat::Table:
        break;
    }
    return std::make_unique<TableReporter>(machine);
}
