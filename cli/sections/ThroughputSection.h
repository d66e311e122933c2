#pragma once

#include "cli/sections/Section.h"

#include <chrono>

class RunErrors;

// Throughput/OneThread, Throughput/AllThreads: sums completed per second on plain threads over a fixed
// time, one and as many as the cores allowed, the latter also against the median of the former's repeats,
// measured before it.
void RegisterThroughput(const AddMeasurement& add, std::chrono::duration<double> time, int cores, RunErrors& errors);
