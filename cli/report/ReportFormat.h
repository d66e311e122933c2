#pragma once

#include <optional>
#include <string_view>

// The forms a report takes: the table a person reads, Google Benchmark's JSON, CSV, or an HTML page.
enum class ReportFormat { Table, Json, Csv, Html };

std::optional<ReportFormat> ParseReportFormat(std::string_view name);
