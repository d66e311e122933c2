/*
 * Hands Google Benchmark's JSON reporter the runs FiniteRuns keeps, and skips the call when none
 * remain.
 */
#include "StrictJsonReporter.h"

#include "cli/writers/FiniteRuns.h"

void StrictJsonReporter::ReportRuns(const std::vector<Run>& runs)
{
    if (const std::vector<Run> finite = FiniteRuns(runs); !finite.empty())
        JSONReporter::ReportRuns(finite);
}
