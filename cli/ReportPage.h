#pragma once

#include <QString>

class RunReport;

// The report of one run as one self-contained HTML page: the verdict first, then the machine and the
// build, the press, scaling against the machine's ideal, the UI thread's lag, and every other section
// the report holds, each figure with its spread over the repeats.
QString ReportPage(const RunReport& report);
