// Start-up and memory of the program against a bare Qt window of the same size.
//
//   zenthoral_startup_bench [--runs=N]
//
// Each child is started with posix_spawn and reports the CLOCK_MONOTONIC moment of its window's first
// paint (see FirstPaint.h); the figure is that moment less the moment just before the spawn. Peak
// resident memory comes from wait4 once the child has ended. The program's own start-up is measured
// with a copy of its main() that reports the first paint; the real binary's memory is measured as it
// stands one second after start, killed then with SIGTERM, beside the bare window treated alike.
// Children use QT_QPA_PLATFORM=offscreen unless another platform is set.

#include "CommandLine.h"
#include "measure/Statistics.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
    double firstPaintMs = NAN;
    double peakRssMiB = NAN;
    double cpuMs = NAN; // user and system time of the whole run
    bool ok = false;
};

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Starts path with args; with reportsPaint, reads its first-paint line and lets it end by itself,
// otherwise lets it run for settle and then ends it with SIGTERM.
ChildRun Run(const char* path, std::vector<std::string> args, bool reportsPaint, std::chrono::milliseconds settle)
{
    ChildRun result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(path)};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const long long started = MonotonicNanoseconds();
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "zenthoral_startup_bench: cannot start %s: %s\n", path, std::strerror(spawned));
        return result;
    }

    bool painted = !reportsPaint;
    if (reportsPaint) {
        std::string text;
        pollfd readable{out[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&readable, 1, 10'000) > 0) {
            char buffer[128];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, std::size_t(got));
        }
        long long paintedAt = 0;
        if (std::sscanf(text.c_str(), "first-paint %lld", &paintedAt) == 1) {
            result.firstPaintMs = double(paintedAt - started) / 1e6;
            painted = true;
        } else {
            kill(pid, SIGKILL);
        }
    } else {
        std::this_thread::sleep_for(settle);
        kill(pid, SIGTERM);
    }
    close(out[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakRssMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    result.ok = painted;
    return result;
}

struct Series {
    std::vector<double> paint, rss, cpu;
    void Add(const ChildRun& run)
    {
        if (!run.ok)
            return;
        if (!std::isnan(run.firstPaintMs))
            paint.push_back(run.firstPaintMs);
        rss.push_back(run.peakRssMiB);
        cpu.push_back(run.cpuMs);
    }
};

// The ratio of two medians, with the target's verdict.
void PrintRatio(const char* what, const std::vector<double>& program, const std::vector<double>& bare)
{
    const double ratio = Statistics::Median(program) / Statistics::Median(bare);
    std::printf("  %-34s %.2f x   target <= 1.2 x: %s\n", what, ratio, Statistics::Verdict(ratio, 1.2).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (const char* v = CommandLine::Value(argv[i], "--runs="))
            runs = std::max(1, std::atoi(v));
        else
            CommandLine::RejectUnknown(argv[0], argv[i]);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    Series probe, bare, texted, program, bareSettled, textedSettled;
    using std::chrono::milliseconds;
    // One warm-up each: the first start reads the libraries from disk, no later one does.
    Run(ZENTHORAL_STARTUP_PROBE, {}, true, milliseconds(0));
    Run(ZENTHORAL_BARE_WINDOW, {"--first-paint"}, true, milliseconds(0));
    for (int run = 0; run < runs; ++run) {
        // Alternating, so a slow spell of the machine falls on both.
        if (run % 2) {
            probe.Add(Run(ZENTHORAL_STARTUP_PROBE, {}, true, milliseconds(0)));
            bare.Add(Run(ZENTHORAL_BARE_WINDOW, {"--first-paint"}, true, milliseconds(0)));
            texted.Add(Run(ZENTHORAL_BARE_WINDOW, {"--first-paint", "--text"}, true, milliseconds(0)));
        } else {
            texted.Add(Run(ZENTHORAL_BARE_WINDOW, {"--first-paint", "--text"}, true, milliseconds(0)));
            bare.Add(Run(ZENTHORAL_BARE_WINDOW, {"--first-paint"}, true, milliseconds(0)));
            probe.Add(Run(ZENTHORAL_STARTUP_PROBE, {}, true, milliseconds(0)));
        }
    }
    for (int run = 0; run < 3; ++run) {
        program.Add(Run(ZENTHORAL_BINARY, {}, false, milliseconds(1000)));
        bareSettled.Add(Run(ZENTHORAL_BARE_WINDOW, {}, false, milliseconds(1000)));
        textedSettled.Add(Run(ZENTHORAL_BARE_WINDOW, {"--text"}, false, milliseconds(1000)));
    }

    std::printf("\n== Start-up and memory (platform %s; median [quartiles]) ==\n", std::getenv("QT_QPA_PLATFORM"));
    std::printf("  exec to first paint, program     %s ms\n", Statistics::MedianAndSpread(probe.paint, "%.1f").c_str());
    std::printf("  exec to first paint, bare window %s ms\n", Statistics::MedianAndSpread(bare.paint, "%.1f").c_str());
    PrintRatio("first paint, program / bare", probe.paint, bare.paint);
    // Not the target's yardstick: where the difference goes, font system or the program's own window.
    std::printf("  exec to first paint, bare + text %s ms (one label: the font system's first use)\n",
                Statistics::MedianAndSpread(texted.paint, "%.1f").c_str());
    std::printf("  first paint, program / bare + text %.2f x\n",
                Statistics::Median(probe.paint) / Statistics::Median(texted.paint));
    std::printf("  CPU time of that run, program    %s ms\n", Statistics::MedianAndSpread(probe.cpu, "%.1f").c_str());
    std::printf("  CPU time of that run, bare       %s ms\n", Statistics::MedianAndSpread(bare.cpu, "%.1f").c_str());
    std::printf("  peak RSS to first paint, program %s MiB\n", Statistics::MedianAndSpread(probe.rss, "%.1f").c_str());
    std::printf("  peak RSS to first paint, bare    %s MiB\n", Statistics::MedianAndSpread(bare.rss, "%.1f").c_str());
    PrintRatio("peak RSS to first paint, ratio", probe.rss, bare.rss);
    std::printf("  peak RSS after 1 s, zenthoral    %s MiB\n", Statistics::MedianAndSpread(program.rss, "%.1f").c_str());
    std::printf("  peak RSS after 1 s, bare window  %s MiB\n", Statistics::MedianAndSpread(bareSettled.rss, "%.1f").c_str());
    PrintRatio("peak RSS after 1 s, ratio", program.rss, bareSettled.rss);
    std::printf("  peak RSS after 1 s, bare + text  %s MiB\n", Statistics::MedianAndSpread(textedSettled.rss, "%.1f").c_str());
    std::printf("  peak RSS after 1 s, program / bare + text %.2f x\n",
                Statistics::Median(program.rss) / Statistics::Median(textedSettled.rss));
    const bool complete = probe.paint.size() == std::size_t(runs) && bare.paint.size() == std::size_t(runs)
        && texted.paint.size() == std::size_t(runs)
        && program.rss.size() == 3 && bareSettled.rss.size() == 3 && textedSettled.rss.size() == 3;
    if (!complete)
        std::printf("  (some starts failed: see the counts)\n");
    return complete ? 0 : 1;
}
