#pragma once

#include "cli/compare/Comparison.h"

#include <QString>

// The comparison as one self-contained HTML page: the ranked table, every run's scaling curve on one
// chart, each run's lag p99, and for two runs whether they differ beyond their spread. A history also
// draws the per-core and whole-machine figures run after run, where a slow-down shows as a drop.
QString ComparePage(const std::vector<ComparedRun>& runs, RowOrder order);
