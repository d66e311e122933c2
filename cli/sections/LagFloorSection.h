#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

class RunErrors;

// The machine's lag floor beside each load of the lag section (measure/LagFloor.h): measured right after
// the program's load in every repeat, so that program and floor alternate over the repeats and meet the
// same machine. The floor's figures and the program's against them are the load's counters (their names
// in ReportNames::Floor).

// A load as the floor models it: the presses, one every spacing, and whether the workers ran at the UI
// thread's priority.
struct FloorLoad {
    int presses = 0;
    std::chrono::milliseconds spacing{0};
    bool atUiThreadPriority = false;
};

// The toolkit's floor beside the same load (measure/BareLoopLag.h), measured right after the machine's:
// a bare event loop on the UI thread, probed as the program is. Its counters are named in
// ReportNames::Loop. A loop that could not be measured makes the repeat an error.
void MeasureLoopBeside(benchmark::State& state, const std::string& name, const FloorLoad& load,
                       const std::vector<double>& programLags, std::chrono::duration<double> programTime, RunErrors& errors);

// Measures the floor of load for at least as long as the program's load took, and sets its counters
// beside the program's lags; a floor that could not be measured makes the repeat an error.
void MeasureFloorBeside(benchmark::State& state, const std::string& name, const FloorLoad& load,
                        const std::vector<double>& programLags, std::chrono::duration<double> programTime, RunErrors& errors);
