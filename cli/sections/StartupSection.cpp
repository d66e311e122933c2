#include "StartupSection.h"

#include "cli/run/ChildProcess.h"
#include "cli/run/CompanionProgram.h"
#include "cli/report/ReportNames.h"
#include "cli/run/RunErrors.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace {

constexpr const char* StartupProbe = "zenthoral-startup-probe";
constexpr const char* BareWindow = "zenthoral-bare-window";
constexpr const char* Program = "zenthoral";
constexpr auto PaintGuard = std::chrono::seconds(60); // a hang guard, sized for a slow machine
constexpr auto Settle = std::chrono::seconds(1);

// Why a start failed, and whose failure it is: a program that cannot be started is the measurement's.
struct Why {
    std::string text;
    ErrorKind kind = ErrorKind::Measurement;
    bool Empty() const { return text.empty(); }
};

struct Start {
    // Kept in ms for the counters; SetIterationTime takes seconds, hence the division by 1000
    // where it is called.
    double ms = 0; // until its first paint, or from SIGTERM to its end
    double peakMemoryMiB = 0; // until then
    ChildProcess::End end;
};

// One start of path until its first paint, which it reports, and its end then, with exit code 0; none with
// the reason in why. Once started, a failure of it is of the kind ran: the program's own start-up fails the
// program, a bare window the measurement.
std::optional<Start> UntilFirstPaint(const std::string& path, const std::vector<std::string>& arguments, ErrorKind ran,
                                     Why& why)
{
    ChildProcess child(path, arguments);
    if (!child.Error().empty()) {
        why = {child.Error(), ErrorKind::Measurement};
        return std::nullopt;
    }
    Start start;
    long long paintedAt = 0;
    long peakKilobytes = 0;
    const auto line = child.ReadLine(PaintGuard);
    if (!line || std::sscanf(line->c_str(), "first-paint %lld %ld", &paintedAt, &peakKilobytes) != 2) {
        why = {path + " reported no first paint (" + EndStatus(child.Wait().status) + ")", ran};
        return std::nullopt;
    }
    start.ms = double(paintedAt - child.StartedAt()) / 1e6;
    start.peakMemoryMiB = double(peakKilobytes) / 1024.0;
    start.end = child.Wait();
    if (!WIFEXITED(start.end.status) || WEXITSTATUS(start.end.status) != 0) {
        why = {path + " ended with " + EndStatus(start.end.status) + " after its first paint", ran};
        return std::nullopt;
    }
    return start;
}

// One start of path, ended with SIGTERM after Settle, its peak memory taken just before; the measured
// end counts from the signal.
Start Settled(const std::string& path, const std::vector<std::string>& arguments, Why& why)
{
    ChildProcess child(path, arguments);
    Start start;
    if (!child.Error().empty()) {
        why = {child.Error(), ErrorKind::Measurement};
        return start;
    }
    std::this_thread::sleep_for(Settle);
    start.peakMemoryMiB = child.PeakMemoryMiB();
    const long long signalled = ChildProcess::Now();
    child.Signal(SIGTERM);
    start.end = child.Wait();
    start.ms = double(start.end.at - signalled) / 1e6;
    return start;
}

enum class Needs { All, NoProbe }; // the settled starts need no startup probe

// The paths of the three programs; the first missing one it needs in missing.
std::array<std::string, 3> Programs(std::string& missing, Needs needs = Needs::All)
{
    std::array<std::string, 3> paths;
    const std::array<const char*, 3> names{StartupProbe, BareWindow, Program};
    for (std::size_t i = 0; i < names.size(); ++i) {
        paths[i] = CompanionProgram(names[i]);
        if (paths[i].empty() && missing.empty() && !(i == 0 && needs == Needs::NoProbe))
            missing = names[i];
    }
    return paths;
}

void MeasureFirstPaint(benchmark::State& state, const std::string& name, int turn, RunErrors& errors)
{
    std::string missing;
    const auto paths = Programs(missing);
    if (!missing.empty())
        return state.SkipWithError(
            errors.Add(name + ": " + missing + " is not installed beside zenthoral-bench", ErrorKind::Measurement));
    Why why;
    const std::array<std::vector<std::string>, 3> runs{{{}, {"--first-paint"}, {"--first-paint", "--text"}}};
    std::array<std::optional<Start>, 3> starts;
    for (std::size_t step = 0; step < runs.size(); ++step) {
        const std::size_t which = turn % 2 ? step : runs.size() - 1 - step;
        starts[which] = which == 0 ? UntilFirstPaint(paths[0], runs[0], ErrorKind::Program, why)
                                   : UntilFirstPaint(paths[1], runs[which], ErrorKind::Measurement, why);
        if (!starts[which])
            return state.SkipWithError(errors.Add(name + ": " + why.text, why.kind));
    }
    const Start& program = *starts[0];
    const Start& bare = *starts[1];
    const Start& texted = *starts[2];
    if (program.peakMemoryMiB <= 0 || bare.peakMemoryMiB <= 0)
        return state.SkipWithError(errors.Add(name + ": a program's peak memory could not be read", ErrorKind::Measurement));
    namespace Name = ReportNames;
    state.SetIterationTime(program.ms / 1000);
    state.counters[Name::BareFirstPaint] = bare.ms;
    state.counters[Name::BareTextFirstPaint] = texted.ms;
    state.counters[Name::PaintVsBare] = program.ms / bare.ms;
    state.counters[Name::PaintVsBareText] = program.ms / texted.ms;
    state.counters[Name::CpuTime] = program.end.cpuMs;
    state.counters[Name::BareCpuTime] = bare.end.cpuMs;
    state.counters[Name::PeakRss] = program.peakMemoryMiB;
    state.counters[Name::BarePeakRss] = bare.peakMemoryMiB;
    state.counters[Name::RssVsBare] = program.peakMemoryMiB / bare.peakMemoryMiB;
}

void MeasureSettled(benchmark::State& state, const std::string& name, RunErrors& errors)
{
    std::string missing;
    const auto paths = Programs(missing, Needs::NoProbe);
    if (!missing.empty())
        return state.SkipWithError(
            errors.Add(name + ": " + missing + " is not installed beside zenthoral-bench", ErrorKind::Measurement));
    Why why;
    const Start program = Settled(paths[2], {}, why);
    const Start bare = Settled(paths[1], {}, why);
    const Start texted = Settled(paths[1], {"--text"}, why);
    if (!why.Empty())
        return state.SkipWithError(errors.Add(name + ": " + why.text, why.kind));
    if (!WIFEXITED(program.end.status) || WEXITSTATUS(program.end.status) != 0)
        return state.SkipWithError(errors.Add(
            name + ": the program ended with " + EndStatus(program.end.status) + " after SIGTERM", ErrorKind::Program));
    if (program.peakMemoryMiB <= 0 || bare.peakMemoryMiB <= 0 || texted.peakMemoryMiB <= 0)
        return state.SkipWithError(errors.Add(name + ": a program's peak memory could not be read", ErrorKind::Measurement));
    namespace Name = ReportNames;
    state.SetIterationTime(program.ms / 1000);
    state.counters[Name::EndTime] = program.ms;
    state.counters[Name::PeakRss] = program.peakMemoryMiB;
    state.counters[Name::BarePeakRss] = bare.peakMemoryMiB;
    state.counters[Name::BareTextPeakRss] = texted.peakMemoryMiB;
    state.counters[Name::RssVsBare] = program.peakMemoryMiB / bare.peakMemoryMiB;
    state.counters[Name::RssVsBareText] = program.peakMemoryMiB / texted.peakMemoryMiB;
}

} // namespace

void RegisterStartup(const AddMeasurement& add, RunErrors& errors)
{
    // The first start of each program reads its libraries from disk, and no later one does: a warm-up
    // before the first measurement, and the turns counted from there.
    const auto turns = std::make_shared<int>(-1);
    add(ReportNames::StartupFirstPaint, [&errors, turns](benchmark::State& state, const std::string& name) {
        if (++*turns == 0) {
            std::string missing;
            const auto paths = Programs(missing);
            if (missing.empty()) {
                Why ignored;
                UntilFirstPaint(paths[0], {}, ErrorKind::Program, ignored);
                UntilFirstPaint(paths[1], {"--first-paint"}, ErrorKind::Measurement, ignored);
            }
        }
        MeasureFirstPaint(state, name, *turns, errors);
    });
    add(ReportNames::StartupSettled,
        [&errors](benchmark::State& state, const std::string& name) { MeasureSettled(state, name, errors); });
}
