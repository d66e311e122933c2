#include "StrictJsonReporter.h"

#include "cli/report/ErrorKind.h"
#include "cli/run/RunErrors.h"

#include <cmath>
#include <sstream>

namespace {

// The entry as the library wrote it, with one more field before its closing brace.
std::string WithField(std::string entry, const std::string& field)
{
    const std::size_t brace = entry.rfind('}');
    const std::size_t last = brace == std::string::npos ? std::string::npos : entry.find_last_not_of(" \n", brace - 1);
    if (last == std::string::npos)
        return entry;
    entry.insert(last + 1, ",\n      " + field);
    return entry;
}

} // namespace

void StrictJsonReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::ostream& out = GetOutputStream();
    for (Run run : runs) {
        if (!run.error_occurred && !(std::isfinite(run.real_accumulated_time) && std::isfinite(run.cpu_accumulated_time)))
            continue;
        std::erase_if(run.counters, [](const auto& counter) { return !std::isfinite(counter.second.value); });
        const ErrorKind kind = run.error_occurred ? errors_.KindOf(run.error_message) : ErrorKind::Unnamed;
        if (kind == ErrorKind::Unnamed) {
            JSONReporter::ReportRuns({run});
            continue;
        }
        // The library's own writing of the entry, which keeps no state but whether it is the first.
        std::ostringstream entry;
        SetOutputStream(&entry);
        JSONReporter::ReportRuns({run});
        SetOutputStream(&out);
        out << WithField(entry.str(), std::string("\"") + ErrorKindField::Name + "\": \"" + ErrorKindWord(kind) + '"');
    }
}
