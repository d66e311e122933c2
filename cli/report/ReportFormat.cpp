/*
 * Matches the name exactly, in lower case; other text, the empty string included, gives no value.
 */
#include "ReportFormat.h"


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
