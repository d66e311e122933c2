#pragma once

#include "cli/report/SectionRows.h"

#include <QString>
#include <QStringList>

#include <vector>

class RunReport;

// What the table and the page show of a report, each section's rows with human labels, in the report's order
// of sections; a section the report holds no measurement of is left out.
std::vector<SectionRows> ReportSections(const RunReport& report);

// The machine and the build, every field of the context in words: the page's table of them.
SectionRows MachineRows(const RunReport& report);

// Each measurement's cores and the other processes' load meanwhile: the page's table of them.
SectionRows LoadRows(const RunReport& report);

// The line on the machine and the run: "zenthoral-bench 1.0.0: 3 repeats on 8 of 8 cores (0-7)", its CPU
// and kernel, and what each figure is over the repeats.
QStringList RunHeading(const RunReport& report);
QString SpreadLegend(const RunReport& report);

// Every error of the report, one a line, a run of the same one counted: "x: wrong sum (3 times)"; an error
// of the measurement's own as NotMeasured says it, never as the program's.
QStringList ErrorLines(const RunReport& report);
// What the errors are headed with: "ERRORS", or that they are the measurement's where no other failed.
QString ErrorHeading(const RunReport& report);
// Whether the report holds errors and each is of the measurement's own: a probe or helper program missing
// or not startable, a thread of the measuring code refused. Nothing then says the program or a sum failed.
bool OnlyTheMeasurementFailed(const RunReport& report);
// How a measurement, or a finding resting on it, that could not be taken is said: "not measured: <cause>".
inline constexpr const char* NotMeasuredMark = "not measured";
QString NotMeasured(const QString& cause);
// "Every worker's sum was 1332384." (its number where the report names it); empty where the report holds
// no measurement, or an error of the program or of a sum.
QString SumsRightLine(const RunReport& report);
