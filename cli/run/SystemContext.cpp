#include "SystemContext.h"

#include "cli/report/ReportNames.h"
#include "cli/report/RunReport.h"
#include "platform/threads/ThreadPriority.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <fstream>
#include <string>

namespace {

// The first line of a file of /sys; empty where the system does not tell.
std::string FirstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    // A file that cannot be opened leaves line empty and throws nothing.
    std::getline(file, line);
    return line;
}

void AddWhereKnown(const char* key, const std::string& value)
{
    if (!value.empty())
        benchmark::AddCustomContext(key, value);
}

// kHz as the system gives it, in MHz.
std::string Megahertz(const std::string& kilohertz)
{
    try {
        // The division drops the remainder: "3600000" gives "3600", "800500" gives "800". stoll
        // throws on text that is no number, which also ends as unknown.
        return kilohertz.empty() ? std::string() : std::to_string(std::stoll(kilohertz) / 1000);
    } catch (const std::exception&) {
        return {};
    }
}

std::string Compiler()
{
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "gcc " __VERSION__;
#else
    return "unknown";
#endif
}

} // namespace

void AddSystemToContext()
{
    namespace Key = ReportNames::ContextKey;
    benchmark::AddCustomContext(Key::Format, std::to_string(RunReport::Format));
    benchmark::AddCustomContext(Key::QtVersion, qVersion());
    benchmark::AddCustomContext(Key::Compiler, Compiler());
    benchmark::AddCustomContext(Key::CompilerFlags, ZENTHORAL_COMPILER_FLAGS);
    benchmark::AddCustomContext(Key::BuildType, ZENTHORAL_BUILD_TYPE);
    // The reader captions the priority section with these: its own build may lower its workers otherwise.
    benchmark::AddCustomContext(Key::WorkerNice, std::to_string(DefaultWorkerNiceIncrement));
    benchmark::AddCustomContext(Key::WorkerSlice, std::to_string(WorkerSlice.count()));
    const std::string smt = FirstLine("/sys/devices/system/cpu/smt/active");
    AddWhereKnown("smt", smt == "1" ? "on" : smt == "0" ? "off" : "");
    AddWhereKnown("governor", FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor"));
    AddWhereKnown("min_mhz", Megahertz(FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_min_freq")));
    AddWhereKnown("max_mhz", Megahertz(FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")));
}
