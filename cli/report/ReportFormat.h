#pragma once

#include <optional>
#include <string_view>

// The forms a report takes: the table a person reads, Google Benchmark's JSON, CSV, or an HTML page.
enum class ReportFormat { Table, Json, Csv, Html };

std::optional<ReportFormat> ParseReportFormat(std::string_view name);
// "table", "json", "csv", "html": as the command line names it.
std::string_view ReportFormatName(ReportFormat format);
// The format a file's extension names (.json, .csv, .html or .htm, .txt for the table); none for any other.
std::optional<ReportFormat> ReportFormatOfFile(std::string_view path);
