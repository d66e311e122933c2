#pragma once

#include "cli/compare/Comparison.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

// The comparison for a pull request or an issue: the verdict as a list, then the runs and (for two runs)
// the differences as tables GitHub renders.
QByteArray CompareMarkdown(const std::vector<ComparedRun>& runs, RowOrder order, const QStringList& skipped);
