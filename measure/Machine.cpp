/*
 * Gathers what a report says of its machine from the affinity mask, sysconf, /proc/cpuinfo and
 * uname. Describe takes the mask once, so that the count and the list of allowed cores agree. A
 * failed lookup of the model gives "unknown" and one of the kernel an empty string, so that
 * neither stops the report.
 */
#include "Machine.h"

#include "CpuList.h"

#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string CpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // x86 names it "model name"; other processors "Model" or "cpu model".
    for (const std::string key : {"model name", "Model", "cpu model"}) {
        // The previous key's pass ran to the end of the file; without clear() the failed state
        // would make every later read fail.
        cpuinfo.clear();
        cpuinfo.seekg(0);
        while (std::getline(cpuinfo, line)) {
            const std::size_t colon = line.find(':');
            // Only blanks may stand between key and colon, so the key "Model" does not match a
            // line "Model name : x".
            if (colon == std::string::npos || line.compare(0, key.size(), key) != 0
                || line.find_first_not_of(" \t", key.size()) != colon)
                continue;
            const std::size_t start = line.find_first_not_of(' ', colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return "unknown";
}

} // namespace

cpu_set_t AllowedCoreSet()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(cpu, &allowed);
    return allowed;
}

int AllowedCores()
{
    const cpu_set_t allowed = AllowedCoreSet();
    return CPU_COUNT(&allowed);
}

Machine Machine::Describe()
{
    Machine machine;
    const cpu_set_t allowed = AllowedCoreSet();
    machine.coresAllowed = CPU_COUNT(&allowed);
    machine.cpus = CpuList::Format(allowed);
    machine.coresOnline = int(sysconf(_SC_NPROCESSORS_ONLN));
    machine.cpuModel = CpuModel();
    utsname name{};
    if (uname(&name) == 0)
        machine.kernel = std::string(name.sysname) + ' ' + name.release;
    machine.version = ZENTHORAL_VERSION;
    return machine;
}
