#pragma once

#include <string>

class RunReport;

// The report a person reads on a terminal: the machine, then each section's rows (ReportSections.h) as a
// table, the measurements made beside busy neighbours under their section, this program's engineering
// targets, and every error at the end.
std::string ReportTable(const RunReport& report);
