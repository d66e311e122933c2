#pragma once

#include "cli/compare/Comparison.h"

#include <QStringList>

#include <vector>

// The comparison in a few sentences, read before any table: for two runs, one line a headline figure
// with its direction, size and p ("new.json is 4.2 % slower per core than base.json (p = 0.0004)"), or
// why it cannot be judged, naming the file; for more runs, the fastest and the runs left unjudged.
// The runs after CompareRuns.
QStringList VerdictLines(const std::vector<ComparedRun>& runs);

// The same lines as the page's first section, above its tables.
QString VerdictHtml(const std::vector<ComparedRun>& runs);
