#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// How many cores a measurement really got, and how many the other processes kept busy on the cores this
// process may run on meanwhile: the same work is slower on a machine shared with others, and a report
// should say where that was so.
class CoreUsage {
public:
    struct Figures {
        double coresUsed = 0; // this process's processor time over the wall time
        double othersLoad = 0; // the allowed cores' busy time, less this process's, over the wall time; never below 0
    };

    void Start();
    Figures Stop() const;

private:
    std::chrono::steady_clock::time_point wallStart_;
    double processStart_ = 0;
    std::uint64_t busyStart_ = 0; // jiffies of /proc/stat, the allowed cores only
};
