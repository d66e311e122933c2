#include "StrictJsonReporter.h"

#include <cmath>

void StrictJsonReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> finite;
    for (Run run : runs) {
        if (!run.error_occurred && !(std::isfinite(run.real_accumulated_time) && std::isfinite(run.cpu_accumulated_time)))
            continue;
        std::erase_if(run.counters, [](const auto& counter) { return !std::isfinite(counter.second.value); });
        finite.push_back(std::move(run));
    }
    if (!finite.empty())
        JSONReporter::ReportRuns(finite);
}
