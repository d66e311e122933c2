#pragma once

#include "cli/compare/Comparison.h"

#include <QByteArray>

#include <vector>

// The comparison for a script: strict JSON (no NaN: a figure without a value is null), numbers in the C
// locale whatever the user's. The verdict's lines, each run's headline figures, ranks and why it is not
// comparable, and for two runs every compared figure with both medians, the change, its direction and p.
QByteArray CompareJson(const std::vector<ComparedRun>& runs);
