#pragma once

#include <QString>

class RunReport;

// The report of one run as one self-contained HTML page: the verdict first, then the machine and the
// build, the cores each measurement got beside the other processes' load, the press, scaling against
// the machine's own ideal, the throughput, the UI thread's lag, and every other section the report
// holds, each figure with its spread over the repeats. What a report of an earlier version lacks is
// left out, never made up.
QString ReportPage(const RunReport& report);
