#pragma once

class ProgramHarness;
class Progress;
class RunErrors;
struct Machine;
struct Options;

// The sections of the report as Google Benchmark benchmarks, one measurement per repetition, each
// timed by hand (the figure that matters is not the benchmark function's own duration) and with the
// other figures of that measurement as counters:
//   Press                  ProcTime; ProcTime as the window shows it, the last completion, each worker;
//   Scaling/LoneWorker     one worker started as a press starts it, alone, to its completion;
//   Scaling/Presses:N      N presses at once: the last completion; the first, and both against a lone
//                          worker measured just before, and the throughput against one thread;
//   Lag/...                the UI thread's event-loop lag idle and under 4, 100 and 4 x cores workers:
//                          its p99; its p50, max and number of samples; Lag/Nice:0/... the same loads with
//                          the workers at the UI thread's priority; Priority/LoneWorker (PrioritySection.h);
//   Burst/...              BurstSection.h;   Startup/...  StartupSection.h;
//   Throughput/OneThread, Throughput/AllThreads   sums completed per second on plain threads over a fixed
//                          time, one and as many as the cores allowed, and the one against the other.
// Each press, scaling, lag and throughput measurement also has the cores the process got, and the load
// other processes put on the allowed cores meanwhile.
// Every sum a worker shows is checked; a wrong one makes that repetition an error.
// Returns how many measurements the registered benchmarks make, all repeats counted.
int RegisterMeasurements(const Options& options, const Machine& machine, ProgramHarness& harness, Progress& progress,
                         RunErrors& errors);
