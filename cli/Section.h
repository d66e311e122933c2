#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// How a section hands its measurements to the run. A measure runs once for each repetition and sets the
// time and the counters itself, or makes the repetition an error.
using Measure = std::function<void(benchmark::State& state, const std::string& name)>;
using AddMeasurement = std::function<void(const std::string& name, Measure measure)>;

// The status that wait(2) gave as words for an error: "exit code 3", "killed by signal 9".
std::string EndStatus(int status);
