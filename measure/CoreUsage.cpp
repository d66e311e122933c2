#include "CoreUsage.h"

#include "Machine.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The jiffies the allowed cores spent on anything but idling and waiting for input and output, as
// /proc/stat counts them since boot ("cpuN user nice system idle iowait irq softirq steal ..."). Steal
// is time a hypervisor gave to others: the core was busy, just not for anyone here. Guest time is
// already inside user time. 0 where /proc/stat cannot be read, so that the load reads as none.
std::uint64_t AllowedBusyJiffies()
{
    const cpu_set_t allowed = AllowedCoreSet();
    std::ifstream stat("/proc/stat");
    std::uint64_t busy = 0;
    for (std::string line; std::getline(stat, line);) {
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        std::istringstream fields(line.substr(3));
        int cpu = -1;
        std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        fields >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        if (fields && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed))
            busy += user + nice + system + irq + softirq + steal;
    }
    return busy;
}

} // namespace

void CoreUsage::Start()
{
    busyStart_ = AllowedBusyJiffies();
    processStart_ = ProcessSeconds();
    wallStart_ = std::chrono::steady_clock::now();
}

CoreUsage::Figures CoreUsage::Stop() const
{
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    const double process = ProcessSeconds() - processStart_;
    const double busy = double(AllowedBusyJiffies() - busyStart_) / double(sysconf(_SC_CLK_TCK));
    if (wall <= 0)
        return {};
    // The busy time counts in ticks of the clock (10 ms on most systems) and this process's to the
    // nanosecond, so that a quiet machine's difference lies a little either side of 0; the others' load
    // is never below none.
    return {process / wall, std::max(0.0, (busy - process) / wall)};
}
