#pragma once

#include <sched.h>
#include <string>

// The cores this process may run on, as the kernel's affinity mask says; all of them are counted
// where the call fails, so that a figure divided by them is never divided by zero.
cpu_set_t AllowedCoreSet();
int AllowedCores();

// What a report says about where it was made, so that reports from several machines can be told apart.
struct Machine {
    int coresAllowed = 0; // the cores this process may run on
    int coresOnline = 0; // the cores the system has running
    std::string cpus; // the allowed cores as a list, "0-15"
    std::string cpuModel; // as /proc/cpuinfo names it
    std::string kernel; // "Linux 6.1.0-28-amd64"
    std::string version; // this program's

    static Machine Describe();
};
