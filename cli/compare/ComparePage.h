#pragma once

#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"

#include <QString>
#include <QStringList>

// The comparison as one self-contained HTML page: the ranked table; the headline figures, a dot a run,
// fastest first, across the band of the runs' median, with the runs beyond it named; the runs' scaling
// curves (beyond ten runs their median, and the runs beyond it); each run's lag p99; and for two runs
// whether they differ beyond their spread. A history draws instead the per-core and whole-machine figures
// run after run, where a slow-down shows as a drop, with each performance step the U test shows marked
// and named beside the changes of version, kernel or processor. A fleet's hosts that failed are named
// under the runs, each with why; skipped: the saved files a history left out, each with its reason;
// reference: why the first run given is the one the others are compared with.
QString ComparePage(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed = {},
                    const QStringList& skipped = {}, const QString& reference = {});
