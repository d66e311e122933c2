#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// How a section hands its measurements to the run. A measure runs once for each repetition and sets the
// time and the counters itself, or makes the repetition an error.
using Measure = std::function<void(benchmark::State& state, const std::string& name)>;
using AddMeasurement = std::function<void(const std::string& name, Measure measure)>;
