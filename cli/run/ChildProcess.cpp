/*
 * Starts a program with posix_spawn, reads its standard output through a pipe under a deadline,
 * and reaps it with wait4 to learn how it ended and what CPU time it took. Two fields carry the
 * state: pid_ is above 0 from a successful spawn until Wait has reaped the child, and out_ is a
 * descriptor until the end of the output is read. The peak memory has to be asked for before Wait,
 * since it is looked up under the child's pid_.
 */
#include "ChildProcess.h"

#include "measure/PeakMemory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    startedAt_ = Now();
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go: while it is open, read would never report the end of the
    // output, even after the child exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = 0;
        error_ = "cannot start " + path + ": " + std::strerror(spawned);
        return;
    }
    out_ = out[0];
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
    if (out_ >= 0)
        close(out_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const long long deadline = Now() + std::chrono::nanoseconds(timeout).count();
    std::size_t newline;
    while (out_ >= 0 && (newline = buffered_.find('\n')) == std::string::npos) {
        // Rounded down to whole milliseconds, so 0.9 ms left counts as none. A timeout of 0
        // returns only a line that is already buffered.
        const long long left = (deadline - Now()) / 1'000'000;
        pollfd readable{out_, POLLIN, 0};
        const int ready = left > 0 ? poll(&readable, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[256];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(out_);
            out_ = -1;
            break;
        }
        buffered_.append(buffer, std::size_t(got));
    }
    // Searched again because the loop also ends at the end of the output. Lines buffered before it
    // are still handed out, one a call; a last piece without a newline is not.
    newline = buffered_.find('\n');
    if (newline == std::string::npos)
        return std::nullopt;
    std::string line = buffered_.substr(0, newline);
    buffered_.erase(0, newline + 1);
    return line;
}

void ChildProcess::Signal(int signal)
{
    if (pid_ > 0)
        kill(pid_, signal);
}

ChildProcess::End ChildProcess::Wait()
{
    End end;
    if (pid_ <= 0)
        return end;
    rusage usage{};
    while (wait4(pid_, &end.status, 0, &usage) < 0 && errno == EINTR) {
    }
    end.at = Now();
    // Once reaped, the number may be given to another process, so Signal and the destructor must
    // no longer use it.
    pid_ = 0;
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    end.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return end;
}

double ChildProcess::PeakMemoryMiB() const
{
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    return pid_ > 0 ? double(PeakResidentKilobytes(status.c_str())) / 1024.0 : 0;
}

long long ChildProcess::Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

std::string EndStatus(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}
