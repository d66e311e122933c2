#pragma once

#include "cli/sections/Section.h"
#include "measure/ProgramHarness.h"

class RunErrors;

// Makes a measurement that did not complete, or a wrong sum, the error of this repetition; true when
// the measurement completed and every sum was right. A run cut short by a signal reports no error of
// its own: it writes no report at all.
bool SumsRight(benchmark::State& state, const std::string& name, const ProgramHarness::Times& times, RunErrors& errors);

// The measurement with the cores it got and the other processes' load on them meanwhile beside its own
// figures, taken around the whole measurement: what is timed by hand is only a part of it.
Measure WithCoreUsage(Measure measure);

// Milliseconds in a second: the harness times in seconds, the reports in ms.
inline constexpr double Milliseconds = 1000;
