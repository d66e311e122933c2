#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A program that a measurement starts and times: its standard output comes back through a pipe, line by
// line, its standard error is discarded, and its end is taken with the resources it used. Times are
// CLOCK_MONOTONIC nanoseconds, the clock a child can report its own moments in.
class ChildProcess {
public:
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments);
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Empty once it runs; otherwise why it does not.
    const std::string& Error() const { return error_; }
    long long StartedAt() const { return startedAt_; } // just before it was started

    // The next line it writes, without the newline; none at its end or once timeout has passed.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // True once its standard output is closed, as it is when the program has ended.
    bool OutputClosed() const { return out_ < 0; }
    void Signal(int signal);

    struct End {
        int status = 0; // as wait(2) gives it
        long long at = 0;
        double cpuMs = 0; // user and system time
    };
    End Wait();
    // Its peak resident memory so far, while it runs; 0 once it has ended.
    double PeakMemoryMiB() const;

    static long long Now();

private:
    std::string error_;
    pid_t pid_ = 0;
    int out_ = -1;
    std::string buffered_;
    long long startedAt_ = 0;
};

// The status that wait(2) gave, as words for an error: "exit code 3", "killed by signal 9".
std::string EndStatus(int status);
