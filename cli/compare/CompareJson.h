#pragma once

#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"

#include <QByteArray>

#include <vector>

// The comparison for a script: strict JSON (no NaN: a figure without a value is null), numbers in the C
// locale whatever the user's. The verdict's lines, each run's headline figures, ranks and why it is not
// comparable, the hosts of a fleet run that failed, and for two runs every compared figure with both medians, the change, its direction and p.
QByteArray CompareJson(const std::vector<ComparedRun>& runs, const std::vector<FailedHost>& failed = {});
