#pragma once

#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

// The comparison for a pull request or an issue: the verdict as a list, then the runs and (for two runs)
// the differences as tables GitHub renders, and the hosts of a fleet run that failed.
QByteArray CompareMarkdown(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed,
                           const QStringList& skipped);
