#pragma once

#include "cli/writers/TextWidth.h"

#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

class RunReport;

// The report a person reads on a terminal: the machine, then each section's rows (ReportSections.h) as a
// table, the measurements made beside busy neighbours under their section, this program's engineering
// targets, and every error at the end; every line at most width columns (TextTable.h).
std::string ReportTable(const RunReport& report, std::size_t width);

// Rows, header first unless not headed, as the text table prints them: columns two spaces apart,
// indented by two, fitted to width columns (TextTable.h); the width of the text outputs if none is given.
void PrintRows(std::ostream& out, const std::vector<QStringList>& rows, std::size_t width = TextWidth(), bool headed = true);
// Prose, each line indented, at most width columns: as it is where each of its lines fits, else wrapped
// afresh at its spaces, as its own line breaks are where it was wrapped for some width, not ends of thoughts.
void PrintWrapped(std::ostream& out, const QString& text, const std::string& indent, std::size_t width = TextWidth());
