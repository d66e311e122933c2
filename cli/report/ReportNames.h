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
inline constexpr const char* LagPrefix = "Lag/";
inline constexpr const char* LagIdle = "Lag/Idle";
inline constexpr const char* LagOnePress = "Lag/Workers:4";
inline constexpr const char* LagHundred = "Lag/Workers:100";
inline constexpr const char* LagFourPerCore = "Lag/Workers:4xCores";
// The same loads with the workers at the UI thread's priority, and a lone worker at each priority.
inline constexpr const char* LagNiceZeroOnePress = "Lag/Nice:0/Workers:4";
inline constexpr const char* LagNiceZeroHundred = "Lag/Nice:0/Workers:100";
inline constexpr const char* LagNiceZeroFourPerCore = "Lag/Nice:0/Workers:4xCores";
inline constexpr const char* PriorityThroughput = "Priority/LoneWorker";
// A burst of presses, the workers computing at once limited as the program limits them or not, then an end.
inline constexpr const char* BurstPrefix = "Burst/";
inline constexpr const char* BurstLimitedPrefix = "Burst/Limited/"; // the program's own limit
inline constexpr std::array<const char*, 4> Bursts{"Burst/Limited/Close", "Burst/Limited/SIGTERM", "Burst/Unlimited/Close",
                                                   "Burst/Unlimited/SIGTERM"};
inline constexpr const char* StartupFirstPaint = "Startup/FirstPaint";
inline constexpr const char* StartupSettled = "Startup/Settled";
// Sums completed in a fixed time on plain threads: one, and as many as the cores allowed.
inline constexpr const char* ThroughputPrefix = "Throughput/";
inline constexpr const char* ThroughputOneThread = "Throughput/OneThread";
inline constexpr const char* ThroughputAllThreads = "Throughput/AllThreads";

// The measurement's own time, in ms, as the report reader names it beside the counters.
inline constexpr const char* Time = "time";

// Counters, in milliseconds where the name ends in _ms, plain ratios otherwise.
inline constexpr const char* ProcTimeShown = "ProcTime_shown_ms";
inline constexpr const char* FirstCompletion = "first_completion_ms";
inline constexpr const char* LastCompletion = "last_completion_ms";
inline constexpr std::array<const char*, 4> WorkerTimes{"TSecondThread_ms", "TThirdThread_ms", "TFourthThread_ms",
                                                        "TFifthThread_ms"};
inline constexpr const char* Click = "click_ms";
inline constexpr const char* FirstStart = "first_start_ms";
inline constexpr const char* LastStart = "last_start_ms";
inline constexpr const char* PlainLoopTime = "plain_loop_ms";
inline constexpr const char* VsPlainLoop = "vs_plain_loop";
inline constexpr const char* Workers = "workers";
inline constexpr const char* LoneWorkerTime = "lone_worker_ms";
inline constexpr const char* FirstVsLone = "first_vs_lone";
inline constexpr const char* LastVsLone = "last_vs_lone";
inline constexpr const char* Speedup = "speedup";
// 1 where the lone worker and the run of a scaling pair met the same load (a speed-up the cores allowed
// can give) within the pair's tries; 0 where they never did.
inline constexpr const char* Settled = "settled";
inline constexpr const char* PlainSpeedup = "plain_speedup";
inline constexpr const char* VsPlain = "vs_plain";
// The throughput's one thread, measured just before the threads it is compared with.
inline constexpr const char* OneThreadSumsPerSecond = "one_thread_sums_per_second";
inline constexpr const char* LagP50 = "p50_ms";
inline constexpr const char* LagP99 = "p99_ms";
inline constexpr const char* LagMax = "max_ms";
inline constexpr const char* LagSamples = "samples";
inline constexpr const char* LoneWorkerNiceZero = "lone_worker_nice0_ms";
inline constexpr const char* NiceVsNiceZero = "vs_nice0";
inline constexpr const char* SendingTime = "sending_ms";
inline constexpr const char* Notices = "notices";
inline constexpr const char* EndTime = "end_ms";
inline constexpr const char* FirstPaint = "first_paint_ms";
inline constexpr const char* BareFirstPaint = "bare_first_paint_ms";
inline constexpr const char* BareTextFirstPaint = "bare_text_first_paint_ms";
inline constexpr const char* PaintVsBare = "first_paint_vs_bare";
inline constexpr const char* PaintVsBareText = "first_paint_vs_bare_text";
inline constexpr const char* CpuTime = "cpu_ms";
inline constexpr const char* BareCpuTime = "bare_cpu_ms";
inline constexpr const char* PeakRss = "peak_rss_mib";
inline constexpr const char* BarePeakRss = "bare_peak_rss_mib";
inline constexpr const char* BareTextPeakRss = "bare_text_peak_rss_mib";
inline constexpr const char* RssVsBare = "rss_vs_bare";
inline constexpr const char* RssVsBareText = "rss_vs_bare_text";
inline constexpr const char* CoresUsed = "cores_used";
inline constexpr const char* OthersLoad = "others_load";
inline constexpr const char* SumsPerSecond = "sums_per_second";
// Not "threads": Google Benchmark's JSON has a field of that name already, its own thread count.
inline constexpr const char* Threads = "plain_threads";
inline constexpr const char* VsOneThread = "vs_one_thread";

// The machine's lag floor beside each lag load: the same load on plain threads, no toolkit, one thread
// woken every millisecond; its figures, and the program's over them.
namespace Floor {
inline constexpr const char* P50 = "floor_p50_ms";
inline constexpr const char* P99 = "floor_p99_ms";
inline constexpr const char* Max = "floor_max_ms";
inline constexpr const char* Samples = "floor_samples";
inline constexpr const char* P50VsFloor = "p50_vs_floor";
inline constexpr const char* P99VsFloor = "p99_vs_floor";
inline constexpr const char* MaxVsFloor = "max_vs_floor";
inline constexpr const char* CoresUsed = "floor_cores_used";
inline constexpr const char* OthersLoad = "floor_others_load";
} // namespace Floor

// The toolkit's floor beside each lag load: a bare event loop of the toolkit's, probed as the program's
// UI thread is, beside the same plain load; its figures, and the program's over them.
namespace Loop {
inline constexpr const char* P50 = "loop_p50_ms";
inline constexpr const char* P99 = "loop_p99_ms";
inline constexpr const char* Max = "loop_max_ms";
inline constexpr const char* Samples = "loop_samples";
inline constexpr const char* P99VsLoop = "p99_vs_loop";
inline constexpr const char* MaxVsLoop = "max_vs_loop";
inline constexpr const char* CoresUsed = "loop_cores_used";
inline constexpr const char* OthersLoad = "loop_others_load";
} // namespace Loop

// The keys of the report's context this program writes and reads; Google Benchmark writes those marked.
namespace ContextKey {
inline constexpr const char* Version = "zenthoral_version";
inline constexpr const char* Format = "report_format";
inline constexpr const char* CoresAllowed = "cores_allowed";
inline constexpr const char* CoresOnline = "cores_online";
inline constexpr const char* Cpus = "cpus";
inline constexpr const char* CpuModel = "cpu_model";
inline constexpr const char* Kernel = "kernel";
inline constexpr const char* Repeats = "repeats";
inline constexpr const char* ExpectedSum = "expected_sum";
// How the run's workers were lowered below the UI thread, which the captions name: the nice increment,
// and the slice in ms that each asked for.
inline constexpr const char* WorkerNice = "worker_nice_increment";
inline constexpr const char* WorkerSlice = "worker_slice_ms";
// The build: what makes two runs' programs the same.
inline constexpr const char* QtVersion = "qt_version";
inline constexpr const char* Compiler = "compiler";
inline constexpr const char* CompilerFlags = "compiler_flags";
inline constexpr const char* BuildType = "build_type";
inline constexpr const char* HostName = "host_name";
inline constexpr const char* Date = "date";
inline constexpr const char* LoadAverage = "load_avg";
inline constexpr const char* Smt = "smt";
inline constexpr const char* Governor = "governor";
inline constexpr const char* MinMhz = "min_mhz";
inline constexpr const char* MaxMhz = "max_mhz";
// Google Benchmark's own.
inline constexpr const char* MhzPerCpu = "mhz_per_cpu";
inline constexpr const char* CpuScalingEnabled = "cpu_scaling_enabled";
inline constexpr const char* LibraryBuildType = "library_build_type";
inline constexpr const char* Caches = "caches";
inline constexpr const char* Executable = "executable";
inline constexpr const char* NumCpus = "num_cpus";
} // namespace ContextKey

} // namespace ReportNames
