#pragma once

class ProgramHarness;
class Progress;
class RunErrors;
struct Machine;
struct Options;

// The sections of the report as Google Benchmark benchmarks, one measurement per repetition, each
// timed by hand (the figure that matters is not the benchmark function's own duration) and with the
// other figures of that measurement as counters, one file a section: PressSection.h, ScalingSection.h,
// LagSection.h (with PrioritySection.h), BurstSection.h, StartupSection.h, ThroughputSection.h.
// Each press, scaling, lag and throughput measurement also has the cores the process got, and the load
// other processes put on the allowed cores meanwhile (MeasureChecks.h).
// Every sum a worker shows is checked; a wrong one makes that repetition an error.
// Returns how many measurements the registered benchmarks make, all repeats counted.
int RegisterMeasurements(const Options& options, const Machine& machine, ProgramHarness& harness, Progress& progress,
                         RunErrors& errors);
