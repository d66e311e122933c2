/*
 * Gathers what identifies the machine a run is measured on, from the scheduler, sysconf,
 * /proc/cpuinfo and uname. When the affinity or uname call fails, its fields keep the values
 * Machine starts with.
 */
#include "Machine.h"

#include "CpuList.h"

#include <fstream>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string CpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // x86 names it "model name"; other processors "Model" or "cpu model".
    for (const std::string key : {"model name", "Model", "cpu model"}) {
        // The search for the previous key read to the end and left the stream failed; without
        // clearing that first, seekg would not rewind.
        cpuinfo.clear();
        cpuinfo.seekg(0);
        while (std::getline(cpuinfo, line)) {
            const std::size_t colon = line.find(':');
            // Only blanks may stand between key and colon, so "Model" does not match a line such
            // as "Model number : 3".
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

Machine Machine::Describe()
{
    Machine machine;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Zero means the calling thread, so cores pinned earlier show in both fields.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        machine.coresAllowed = CPU_COUNT(&allowed);
        machine.cpus = CpuList::Format(allowed);
    }
    machine.coresOnline = int(sysconf(_SC_NPROCESSORS_ONLN));
    machine.cpuModel = CpuModel();
    utsname name{};
    if (uname(&name) == 0)
        machine.kernel = std::string(name.sysname) + ' ' + name.release;
    machine.version = ZENTHORAL_VERSION;
    return machine;
}
