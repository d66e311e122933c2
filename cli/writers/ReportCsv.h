#pragma once

#include <string>

class RunReport;

// The report as CSV, read from the model's JSON entries: Google Benchmark's columns, then one column for
// every counter of any entry (each entry's by name, as the JSON reader gives them), so that each JSON entry is one row with the
// same figures. A cell the entry has no figure for stays empty.
std::string ReportCsv(const RunReport& report);
