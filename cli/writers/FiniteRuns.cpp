/*
 * Copies the runs, keeping a failed one whatever its times, and erases counters from the copies
 * alone, so the caller's runs stay whole.
 */
#include "FiniteRuns.h"

#include <cmath>

std::vector<benchmark::BenchmarkReporter::Run> FiniteRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    std::vector<benchmark::BenchmarkReporter::Run> finite;
    for (benchmark::BenchmarkReporter::Run run : runs) {
        if (!run.error_occurred && !(std::isfinite(run.real_accumulated_time) && std::isfinite(run.cpu_accumulated_time)))
            continue;
        std::erase_if(run.counters, [](const auto& counter) { return !std::isfinite(counter.second.value); });
        finite.push_back(std::move(run));
    }
    return finite;
}
