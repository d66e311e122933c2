#pragma once

#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

class RunReport;

// The report a person reads on a terminal: the machine, then each section's rows (ReportSections.h) as a
// table, the measurements made beside busy neighbours under their section, this program's engineering
// targets, and every error at the end.
std::string ReportTable(const RunReport& report);

// Rows, header first, as the text table prints them: columns two spaces apart, indented by two.
void PrintRows(std::ostream& out, const std::vector<QStringList>& rows);
