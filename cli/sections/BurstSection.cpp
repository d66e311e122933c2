#include "BurstSection.h"

#include "cli/run/ChildProcess.h"
#include "cli/run/CompanionProgram.h"
#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

constexpr const char* Probe = "zenthoral-burst-probe";
// Hang guards only, sized for a slow machine: the burst itself is one second and its aftermath three.
constexpr auto BurstGuard = std::chrono::seconds(120);
constexpr auto EndGuard = std::chrono::seconds(60);
// As good as no limit: more workers than a burst starts.
constexpr int Unlimited = 1000000;

struct Figures {
    double sendingMs = 0, p50 = 0, p99 = 0, max = 0;
    long samples = 0;
    int notices = 0;
};

// The probe's "burst" line; false for anything else.
bool Parse(const std::string& line, Figures& figures)
{
    return std::sscanf(line.c_str(), "burst %lf %lf %lf %lf %ld %d", &figures.sendingMs, &figures.p50, &figures.p99,
                       &figures.max, &figures.samples, &figures.notices)
           == 6;
}

void MeasureBurst(benchmark::State& state, const std::string& name, bool limited, bool sigterm, RunErrors& errors)
{
    // A probe that cannot be started is the measurement's failure; one that ran and failed, the program's.
    const auto fail = [&](const std::string& why, ErrorKind kind = ErrorKind::Program) {
        state.SkipWithError(errors.Add(name + ": " + why, kind));
    };
    const std::string path = CompanionProgram(Probe);
    if (path.empty())
        return fail(std::string(Probe) + " is not installed beside zenthoral-bench", ErrorKind::Measurement);
    ChildProcess probe(path, {sigterm ? "--end=sigterm" : "--end=close", "--limit=" + std::to_string(limited ? 0 : Unlimited)});
    if (!probe.Error().empty())
        return fail(probe.Error(), ErrorKind::Measurement);
    Figures figures;
    const auto line = probe.ReadLine(BurstGuard);
    if (!line || !Parse(*line, figures))
        return fail("the program gave no figures of the burst (" + EndStatus(probe.Wait().status) + ")");
    if (probe.ReadLine(EndGuard) != "end")
        return fail("the program did not come to its end (" + EndStatus(probe.Wait().status) + ")");
    const long long asked = ChildProcess::Now();
    // The program's output closes when it ends; the guard ends a program that hangs.
    while (!probe.OutputClosed() && ChildProcess::Now() - asked < std::chrono::nanoseconds(EndGuard).count())
        probe.ReadLine(EndGuard);
    if (!probe.OutputClosed())
        return fail("the program had not ended 60 s after it was asked to");
    const ChildProcess::End end = probe.Wait();
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
        return fail("the program ended with " + EndStatus(end.status) + (sigterm ? " after SIGTERM" : " after a close"));
    const double endMs = double(end.at - asked) / 1e6;
    state.SetIterationTime(endMs / 1000);
    state.counters[ReportNames::EndTime] = endMs;
    state.counters[ReportNames::SendingTime] = figures.sendingMs;
    state.counters[ReportNames::LagP50] = figures.p50;
    state.counters[ReportNames::LagP99] = figures.p99;
    state.counters[ReportNames::LagMax] = figures.max;
    state.counters[ReportNames::LagSamples] = double(figures.samples);
    state.counters[ReportNames::Notices] = figures.notices;
}

} // namespace

void RegisterBurst(const AddMeasurement& add, RunErrors& errors)
{
    // The position in Bursts decides the case: 0 is limited and closed, 1 limited with SIGTERM, 2
    // unlimited and closed, 3 unlimited with SIGTERM. Reordering the names would label the figures
    // wrongly.
    for (std::size_t burst = 0; burst < ReportNames::Bursts.size(); ++burst) {
        const bool limited = burst < 2;
        const bool sigterm = burst % 2;
        // errors is held by reference and must outlive the registered measurements.
        add(ReportNames::Bursts[burst], [&errors, limited, sigterm](benchmark::State& state, const std::string& name) {
            MeasureBurst(state, name, limited, sigterm, errors);
        });
    }
}
