#pragma once

#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"

#include <QString>
#include <QStringList>

// The comparison as one self-contained HTML page: the ranked table, every run's scaling curve on one
// chart, each run's lag p99, and for two runs whether they differ beyond their spread. A history also
// draws the per-core and whole-machine figures run after run, where a slow-down shows as a drop. A fleet's
// hosts that failed are named under the runs, each with why; skipped: the saved files a history left out,
// each with its reason; reference: why the first run given is the one the others are compared with.
QString ComparePage(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed = {},
                    const QStringList& skipped = {}, const QString& reference = {});
