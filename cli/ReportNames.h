#pragma once

#include <array>
#include <string>

// The names under which the measurements report, and under which the table finds them again. They are
// the benchmark names and counter names of the JSON and CSV reports too, so they stay as they are.
namespace ReportNames {

inline constexpr const char* Press = "Press";
inline constexpr const char* LoneWorker = "Scaling/LoneWorker";
inline constexpr const char* PressesPrefix = "Scaling/Presses:";
inline std::string Presses(int presses)
{
    return PressesPrefix + std::to_string(presses);
}
inline constexpr const char* LagIdle = "Lag/Idle";
inline constexpr const char* LagOnePress = "Lag/Workers:4";
inline constexpr const char* LagHundred = "Lag/Workers:100";
inline constexpr const char* LagFourPerCore = "Lag/Workers:4xCores";

// Counters, in milliseconds where the name ends in _ms, plain ratios otherwise.
inline constexpr const char* ProcTimeShown = "ProcTime_shown_ms";
inline constexpr const char* FirstCompletion = "first_completion_ms";
inline constexpr const char* LastCompletion = "last_completion_ms";
inline constexpr std::array<const char*, 4> WorkerTimes{"TSecondThread_ms", "TThirdThread_ms", "TFourthThread_ms",
                                                        "TFifthThread_ms"};
inline constexpr const char* Workers = "workers";
inline constexpr const char* LoneWorkerTime = "lone_worker_ms";
inline constexpr const char* FirstVsLone = "first_vs_lone";
inline constexpr const char* LastVsLone = "last_vs_lone";
inline constexpr const char* Speedup = "speedup";
inline constexpr const char* LagP50 = "p50_ms";
inline constexpr const char* LagP99 = "p99_ms";
inline constexpr const char* LagMax = "max_ms";
inline constexpr const char* LagSamples = "samples";

} // namespace ReportNames
