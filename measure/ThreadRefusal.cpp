#include "ThreadRefusal.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// The control group's own limit or the nearest one above it; empty where none is set. Both the
// unified hierarchy and the older one with a hierarchy for each controller are in use.
std::string ControlGroupThreadLimit()
{
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    while (std::getline(membership, line)) {
        std::string root;
        if (line.rfind("0::", 0) == 0)
            root = "/sys/fs/cgroup";
        else if (line.find(":pids:") != std::string::npos)
            root = "/sys/fs/cgroup/pids";
        else
            continue;
        // From the process's own group up to the root ("/a/b", "/a", "").
        for (std::string group = line.substr(line.find(":/") + 1);; group.resize(group.rfind('/'))) {
            if (group == "/")
                group.clear();
            std::ifstream limit(root + group + "/pids.max");
            std::string value;
            if (limit >> value && value != "max")
                return value;
            if (group.empty())
                break;
        }
    }
    return {};
}

std::string Limit(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {};
    return std::to_string(limit.rlim_cur);
}

} // namespace

std::string DescribeThreadRefusal(std::error_code error)
{
    std::string reason = error.message();
    if (const std::string bytes = Limit(RLIMIT_AS); !bytes.empty())
        return reason + ": no memory for a thread's stack within the address-space limit of "
               + std::to_string(std::stoull(bytes) / (1024ULL * 1024)) + " MiB";
    if (const std::string threads = ControlGroupThreadLimit(); !threads.empty())
        return reason + ": the control group's limit of " + threads + " threads";
    if (const std::string processes = Limit(RLIMIT_NPROC); !processes.empty())
        return reason + ": the user's limit of " + processes + " processes and threads";
    return reason + ": the system's thread limit or its memory";
}
